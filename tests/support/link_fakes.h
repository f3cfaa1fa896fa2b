// Test doubles of the services the link and the windows above it use:
// message boxes with scripted answers, the comm-mode dialog, the ending of
// the program and the hourglass.
#pragma once

#include "link/busy_pointer.h"
#include "link/comm_mode_chooser.h"
#include "link/program_control.h"
#include "link/prompter.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zel::testing {

// Records every box and answers from a script; a box the script did not
// expect throws, so a test never hangs on a dialog.
class ScriptedPrompter final : public Prompter
{
public:
    std::vector<Message> shown;
    std::deque<MessageAnswer> answers;
    // Runs while the box shows, before it is answered: what the operator
    // does meanwhile, or a real box's own event loop.
    std::function<void(const Message &)> whileShown;

    MessageAnswer show(const Message &message) override;
};

// Thrown by FakeProgramControl::endNow in place of ending the process; the
// job frame passes it on (see ProgramEnding).
struct ProgramEnded : ProgramEnding
{
};

class FakeProgramControl final : public ProgramControl
{
public:
    int endCalls = 0;
    void endNow() override;
};

// Ends nothing: records the call, so the program can end from inside Qt's
// event handling (a window closed, a queued reconnect) without an exception
// crossing it.
class RecordingProgramControl final : public ProgramControl
{
public:
    int endCalls = 0;
    void endNow() override { ++endCalls; }
};

// Each showing of the dialog runs the next step of the script, which may
// change the settings as the operator would, and returns the picked mode.
class ScriptedCommModeChooser final : public CommModeChooser
{
public:
    std::deque<std::function<CommMode()>> steps;
    int shownCount = 0;

    // A step that only picks `mode`.
    void pick(CommMode mode);
    CommMode chooseCommMode() override;
};

class FakeBusyPointer final : public BusyPointer
{
public:
    int depth = 0;
    std::uint64_t spells = 0;
    std::vector<bool> changes; // true for each hourglass, false for each arrow

    void showHourglass() override;
    void showArrow() override;
    bool busy() const override { return depth > 0; }
    std::uint64_t spell() const override { return spells; }
};

} // namespace zel::testing
