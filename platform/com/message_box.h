// Message boxes without an owner window, and debugger traces. A host puts its
// own handler in (a dialog in the program, a recorder in tests); without one a
// box is written to standard error and answered with OK.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zel::com {

enum class MessageIcon { None, Information, Exclamation, Stop, Question };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

struct MessageBoxRequest
{
    std::string caption; // UTF-8
    std::string text;    // UTF-8, lines separated by a line feed
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    bool operator==(const MessageBoxRequest &) const = default;
};

using MessageBoxHandler = std::function<MessageAnswer(const MessageBoxRequest &)>;

// Installs handler (an empty one restores the default) and returns the one it replaces.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
// Shows the box through the handler, from any thread; returns the answer.
MessageAnswer showMessageBox(const MessageBoxRequest &request);

// A progress line for a developer: written to standard error when the
// environment variable ZEL_COM_TRACE is set, otherwise dropped.
void debugTrace(std::string_view line);

} // namespace zel::com
