// The virtual printer's answer rules played by the fake transport in virtual
// time, so a test can state the printer's side in the rule notation and still
// run a 10 s wait at once. Rules with one answer go by the fake's own answers;
// rules with answers in turn need the virtual clock. Cuts and closes are for
// the real virtual printer.
#pragma once

#include "sim/rules.h"
#include "support/fake_transport.h"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zel::testing {

namespace rule_answers_detail {

inline void requirePlain(const sim::Answer &answer)
{
    if (answer.cutAfter || answer.after != sim::AfterAnswer::Nothing)
        throw std::logic_error("answerByRules: cuts and closes are for the virtual printer");
}

// The pieces of `answer` arrive after their pauses, counted from now.
inline void deliver(FakeTransport &transport, VirtualClock &clock, const sim::Answer &answer)
{
    Milliseconds at{0};
    for (const sim::AnswerPiece &piece : answer.pieces) {
        at += piece.delay;
        if (at.count() == 0)
            transport.receive(piece.bytes);
        else
            clock.after(at, [&transport, bytes = piece.bytes] { transport.receive(bytes); });
    }
}

// Gives a rule's answers one per matching write, before the write is taken.
inline void answerInTurn(FakeTransport &transport, VirtualClock &clock, const sim::Rule &rule)
{
    auto given = std::make_shared<std::size_t>(0);
    transport.beforeTransmit = [&transport, &clock, rule, given,
                                earlier = transport.beforeTransmit](const Bytes &data) {
        if (earlier)
            earlier(data);
        if (data.find(rule.trigger) == Bytes::npos)
            return;
        const std::size_t turn = (*given)++;
        if (turn < rule.answers.size())
            deliver(transport, clock, rule.answers[turn]);
        else if (rule.repeatLast && !rule.answers.empty())
            deliver(transport, clock, rule.answers.back());
    };
}

} // namespace rule_answers_detail

inline void answerByRules(FakeTransport &transport, const std::vector<sim::Rule> &rules,
                          VirtualClock *clock = nullptr)
{
    for (const sim::Rule &rule : rules) {
        for (const sim::Answer &answer : rule.answers)
            rule_answers_detail::requirePlain(answer);
        if (rule.answers.size() != 1 || !rule.repeatLast) {
            if (clock == nullptr)
                throw std::logic_error("answerByRules: answers in turn need the virtual clock");
            rule_answers_detail::answerInTurn(transport, *clock, rule);
            continue;
        }
        Milliseconds at{0};
        for (const sim::AnswerPiece &piece : rule.answers.front().pieces) {
            at += piece.delay;
            transport.answer(rule.trigger, piece.bytes, at);
        }
    }
}

inline void answerByRules(FakeTransport &transport, std::string_view rules, VirtualClock *clock = nullptr)
{
    answerByRules(transport, sim::parseRules(rules), clock);
}

} // namespace zel::testing
