// The comm-mode dialog "Select Communications Mode": picks how commands and
// images travel, and opens the settings dialog on its serial or Ethernet page.
#pragma once

#include "link/connection_settings.h"
#include "shell/connection_editing.h"

#include <QDialog>
#include <functional>

class QRadioButton;

namespace zel {

class frmCommDialog : public QDialog
{
    Q_OBJECT
public:
    // Checking a mode option changes `iCommMode` at once. Closing the
    // dialog, however it is closed, calls `setScanButtonEnabled` with whether
    // the mode carries images (any mode but 1).
    frmCommDialog(CommMode &iCommMode, ConnectionEditing &editing,
                  std::function<void(bool)> setScanButtonEnabled, QWidget *parent = nullptr);

    void done(int result) override;

private:
    void openSettings(bool bSerialPage);

    CommMode &iCommMode_;
    ConnectionEditing &editing_;
    std::function<void(bool)> setScanButtonEnabled_;
};

} // namespace zel
