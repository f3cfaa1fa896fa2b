// Expected streams of the self-running demo, put together from the pieces in
// expected/: the start, then the cycles of one model and edition.
#pragma once

#include "shell/maker_texts.h"
#include "support/expected_stream.h"

#include <string>

namespace zel::testing {

struct DemoVariant
{
    std::string model;
    bool twoHeads = false; // the slogan of the thermal/impact models
    bool partner = false;  // the partner's name, no contact block
};

inline test::ExpectedStream demoStream(const DemoVariant &variant, int cycles)
{
    std::string text = "INCLUDE demo-start.txt\n";
    for (int cycle = 0; cycle < cycles; ++cycle) {
        text += "INCLUDE demo-cycle-head.txt\n";
        if (variant.twoHeads)
            text += "INCLUDE demo-cycle-hybrid.txt\n";
        text += "INCLUDE demo-cycle-middle.txt\n";
        if (!variant.partner)
            text += "INCLUDE demo-cycle-contact.txt\n";
        text += "INCLUDE demo-cycle-end.txt\n";
    }
    return test::parseExpectedStream(text,
                                     {{"NAME", variant.partner ? "Morvan-Delkart" : "Zel"},
                                      {"MODEL", variant.model},
                                      {"TOWN", maker::townLine()},
                                      {"PHONE", std::string(maker::telephone)},
                                      {"FAX", std::string(maker::fax)}},
                                     ZEL_EXPECTED_DIR, "demo-" + variant.model);
}

} // namespace zel::testing
