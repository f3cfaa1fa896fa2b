// The clamp delay: how long the printer waits after a slip is inserted before
// it clamps it, in tenths of a second. The slip jobs send it with ESC f.
#pragma once

#include "link/bytes.h"

#include <array>
#include <cstdint>

namespace zel::slips {

enum class ClampDelay : std::int16_t { OneTenth = 1, OneHalf = 5, One = 10, Two = 20 };

// The option buttons that pick a value, in the hidden "Clamp Delay" frame.
struct ClampDelayOption
{
    const char *objectName;
    const char *caption;
    ClampDelay value;
};

inline constexpr std::array<ClampDelayOption, 4> clampDelayOptions{{
    {"optOneTenth", "0.1 s", ClampDelay::OneTenth},
    {"optOneHalf", "0.5 s", ClampDelay::OneHalf},
    {"optOne", "1.0 s", ClampDelay::One},
    {"optTwo", "2.0 s", ClampDelay::Two},
}};

// The frame that holds the options.
inline constexpr const char *clampDelayFrameName = "Frame10";
inline constexpr const char *clampDelayFrameCaption = "Clamp Delay";

// ESC f 00 n with the delay in tenths of a second.
Bytes clampDelayCommand(std::int16_t tenths);

} // namespace zel::slips
