// Message boxes, as seen from below the windows: the text, title, icon and
// buttons of a box, and the button the operator pressed. The windows layer
// shows them; tests script the answers.
#pragma once

#include <string>

namespace zel {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

struct Message
{
    std::string text; // lines separated by a bare line feed
    std::string title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;

    bool operator==(const Message &) const = default;
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    // Shows the box modally and returns the button pressed.
    virtual MessageAnswer show(const Message &message) = 0;
};

} // namespace zel
