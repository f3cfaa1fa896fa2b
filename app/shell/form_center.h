// Where a small window goes on the screen: centred across, and a little
// above the middle (its top at 0.85 of half the free height).
#pragma once

namespace zel {

struct FormPosition
{
    float left;
    float top;
};

// Any unit will do as long as all four sizes share it; single precision on purpose.
inline FormPosition formCenter(float screenWidth, float screenHeight, float width, float height)
{
    return {(screenWidth - width) / 2.0f, (screenHeight - height) * 0.85f / 2.0f};
}

} // namespace zel
