// How the virtual printer picks its answers: the rules in force, each with its
// turn, and an answer laid out as the steps that go out on the link.
#pragma once

#include "rules.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace zel::sim {

// The rules in order; the first whose trigger begins a command answers it.
// Thread-safe: a test changes the rules while the printer runs.
class RuleBook
{
public:
    explicit RuleBook(std::vector<Rule> rules);

    void set(std::vector<Rule> rules);
    // Puts a rule before all others.
    void addFirst(Rule rule);

    // The answer of the first rule that matches, taking that rule's turn:
    // its answers in turn, then the last again or silence. Nothing when no
    // rule matches.
    std::optional<Answer> answerTo(std::string_view command);

private:
    std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<std::size_t> turns_;
};

// A step of an answer: bytes after a pause, or, with `after` set, what the
// printer does to its link then.
struct AnswerStep
{
    Milliseconds delay{0};
    Bytes bytes;
    AfterAnswer after = AfterAnswer::Nothing;
};

// The pieces with at most cutAfter bytes in all, then the step on the link.
std::vector<AnswerStep> answerSteps(const Answer &answer);

} // namespace zel::sim
