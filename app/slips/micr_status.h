// The status byte that opens the printer's answer to the MICR read, and the
// boxes the jobs that read it show for each value.
#pragma once

#include "link/prompter.h"

#include <cstdint>
#include <optional>

namespace zel::slips {

// The status byte's value (a number, not a digit: '1' is 31, an error).
enum class MicrStatus : std::uint8_t {
    LineRead = 0,
    BadRead = 1,
    NoMicrCharacters = 4,
    // every other value: a read error
};

// The jobs word their boxes differently: the MICR read and the read/flip/print
// cycle one way, the read-and-endorse cycle another.
enum class MicrBoxWording { Read, ReadAndEndorse };

// The "MICR Error" box for a status, none for a line read.
std::optional<Message> micrStatusMessage(std::uint8_t status, MicrBoxWording wording = MicrBoxWording::Read);

// The box when the printer sent no status byte within the job's limit.
Message micrNoAnswerMessage(MicrBoxWording wording = MicrBoxWording::Read);

} // namespace zel::slips
