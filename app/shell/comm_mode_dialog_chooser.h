// The comm-mode chooser the printer link calls: the comm-mode dialog, shown modally.
#pragma once

#include "link/comm_mode_chooser.h"
#include "shell/connection_editing.h"

#include <functional>

// Declared outside zel, since Qt's widget class is in the global namespace.
class QWidget;

namespace zel {

class CommModeDialogChooser final : public CommModeChooser
{
public:
    // iCommMode and editing are held by reference, so both must outlive the chooser; parent may be
    // null.
    CommModeDialogChooser(CommMode &iCommMode, ConnectionEditing &editing,
                          std::function<void(bool)> setScanButtonEnabled, QWidget *parent = nullptr)
        : iCommMode_(iCommMode), editing_(editing), setScanButtonEnabled_(std::move(setScanButtonEnabled)),
          parent_(parent)
    {}

    CommMode chooseCommMode() override;

private:
    // The mode handed to the dialog; chooseCommMode returns its value after the dialog closes.
    CommMode &iCommMode_;
    ConnectionEditing &editing_;
    std::function<void(bool)> setScanButtonEnabled_;
    QWidget *parent_;
};

} // namespace zel
