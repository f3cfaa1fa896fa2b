/*
 * Picks the answer of the first rule whose trigger begins a command and lays an answer out as
 * timed steps. The turn of each rule sits at the same index in turns_, so every change to rules_
 * changes turns_ the same way.
 */
#include "rule_engine.h"

namespace zel::sim {

RuleBook::RuleBook(std::vector<Rule> rules) : rules_(std::move(rules)), turns_(rules_.size(), 0) {}

void RuleBook::set(std::vector<Rule> rules)
{
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
    turns_.assign(rules_.size(), 0);
}

void RuleBook::addFirst(Rule rule)
{
    std::lock_guard lock(mutex_);
    rules_.insert(rules_.begin(), std::move(rule));
    // The new rule starts at turn 0, and every other rule keeps its turn as it shifts along with
    // its rule.
    turns_.insert(turns_.begin(), 0);
}

std::optional<Answer> RuleBook::answerTo(std::string_view command)
{
    std::lock_guard lock(mutex_);
    std::size_t i = 0;
    while (i < rules_.size() && !command.starts_with(rules_[i].trigger))
        ++i;
    if (i == rules_.size())
        return std::nullopt;
    const Rule &rule = rules_[i];
    std::size_t &turn = turns_[i];
    Answer answer;
    // When the turns are used up and repeatLast is false, or the rule has no answers, the default
    // Answer comes back: silence that still counts as a match.
    if (turn < rule.answers.size())
        answer = rule.answers[turn];
    else if (rule.repeatLast && !rule.answers.empty())
        answer = rule.answers.back();
    ++turn;
    return answer;
}

std::vector<AnswerStep> answerSteps(const Answer &answer)
{
    std::vector<AnswerStep> steps;
    // Example: with cutAfter 5 and pieces ABC and DEFG, the steps carry ABC and DE and the budget
    // ends at 0. Any later pieces become empty steps that keep their delays.
    std::size_t budget = answer.cutAfter.value_or(static_cast<std::size_t>(-1));
    for (const AnswerPiece &piece : answer.pieces) {
        Bytes bytes = piece.bytes.substr(0, budget);
        budget -= bytes.size();
        steps.push_back({piece.delay, std::move(bytes)});
    }
    if (answer.after != AfterAnswer::Nothing)
        steps.push_back({answer.afterDelay, {}, answer.after});
    return steps;
}

} // namespace zel::sim
