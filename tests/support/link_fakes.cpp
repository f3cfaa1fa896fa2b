/*
 * Implements the scripted dialogs and the recording program-ending and hourglass doubles. Scripts
 * are queues consumed front first, and running out of script throws std::logic_error, so an
 * unexpected dialog fails the test.
 */
#include "link_fakes.h"

#include <string>

namespace zel::testing {

MessageAnswer ScriptedPrompter::show(const Message &message)
{
    shown.push_back(message);
    if (whileShown)
        whileShown(message);
    if (answers.empty())
        throw std::logic_error("unexpected message box: " + message.title + ": " + message.text);
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeProgramControl::endNow()
{
    ++endCalls;
    throw ProgramEnded();
}

void ScriptedCommModeChooser::pick(CommMode mode)
{
    steps.push_back([mode] { return mode; });
}

CommMode ScriptedCommModeChooser::chooseCommMode()
{
    ++shownCount;
    if (steps.empty())
        throw std::logic_error("the comm-mode dialog was shown once more than the test expected");
    auto step = std::move(steps.front());
    steps.pop_front();
    return step();
}

void FakeBusyPointer::showHourglass()
{
    // Only a change from depth 0 starts a new spell, so nested hourglasses count once.
    if (depth++ == 0)
        ++spells;
    changes.push_back(true);
}

void FakeBusyPointer::showArrow()
{
    // An extra arrow leaves depth at 0 but is still recorded in changes.
    if (depth > 0)
        --depth;
    changes.push_back(false);
}

} // namespace zel::testing
