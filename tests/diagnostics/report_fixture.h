// The expected diagnostics report and a printer identity whose every value
// differs, shared by the report's tests.
#pragma once

#include "sim/rules.h"
#include "support/expected_stream.h"

#include <array>
#include <string>

namespace zel::testing {

inline zel::test::ExpectedStream expectedReport(const std::string &model,
                                                const std::array<std::string, 11> &values)
{
    const char *names[] = {"SERIAL",    "CLASS", "BOOT",  "FLASH",       "LINES", "CUTS",
                           "SLIPCHARS", "MICR",  "HOURS", "FLASHCYCLES", "COVER"};
    zel::sim::NotationVariables variables{{"MODEL", model}};
    for (std::size_t i = 0; i < values.size(); ++i)
        variables[names[i]] = values[i];
    return zel::test::loadExpectedStream(ZEL_EXPECTED_DIR "/remote-diagnostics.txt", variables);
}

// A printer whose identity differs in every field, so a value taken from
// the wrong answer or at the wrong length shows.
inline zel::sim::PrinterIdentity testIdentity()
{
    zel::sim::PrinterIdentity identity;
    identity.serialNumber = "SN123456789";
    identity.classModel = "K310 Hybrid Unit";
    identity.bootFirmware = "B2.13";
    identity.flashFirmware = "F4.56";
    identity.receiptLines = "000100001";
    identity.knifeCuts = "000200002";
    identity.slipCharacters = "000300003";
    identity.micrReads = "000400004";
    identity.hoursOn = "000500005";
    identity.flashCycles = "000600006";
    identity.coverOpenings = "000700007";
    return identity;
}

// The values the report takes from testIdentity's answers.
inline const std::array<std::string, 11> identityValues = {
    "SN123456789", "K310 Hybrid Unit", "B2.13",     "F4.56",     "000100001", "000200002",
    "000300003",   "000400004",        "000500005", "000600006", "000700007"};

} // namespace zel::testing
