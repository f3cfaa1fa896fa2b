// The virtual printer's answer rules played by the fake transport in virtual
// time, so a test can state the printer's side in the rule notation and still
// run a 10 s wait at once. Each rule gives one answer, its pieces after their
// pauses; answers in turn, cuts and closes are for the real virtual printer.
#pragma once

#include "sim/rules.h"
#include "support/fake_transport.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace zel::testing {

inline void answerByRules(FakeTransport &transport, const std::vector<sim::Rule> &rules)
{
    for (const sim::Rule &rule : rules) {
        if (rule.answers.size() != 1 || rule.answers.front().cutAfter ||
            rule.answers.front().after != sim::AfterAnswer::Nothing)
            throw std::logic_error("answerByRules: only one plain answer per rule");
        Milliseconds at{0};
        for (const sim::AnswerPiece &piece : rule.answers.front().pieces) {
            at += piece.delay;
            transport.answer(rule.trigger, piece.bytes, at);
        }
    }
}

inline void answerByRules(FakeTransport &transport, std::string_view rules)
{
    answerByRules(transport, sim::parseRules(rules));
}

} // namespace zel::testing
