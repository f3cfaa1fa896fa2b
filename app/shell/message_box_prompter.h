// Message boxes of the running program: modal boxes without an owner window.
#pragma once

#include "link/prompter.h"

namespace zel {

class MessageBoxPrompter final : public Prompter
{
public:
    MessageAnswer show(const Message &message) override;
};

} // namespace zel
