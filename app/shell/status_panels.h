// The main window's status bar: five panels numbered 1 to 5 (the port and
// speed or the address and port, the logo file, the program's version, the
// printer's firmware version).
#pragma once

#include <QString>
#include <array>
#include <string>

class QLabel;
class QStatusBar;

namespace zel {

class StatusPanels
{
public:
    // Adds the five panels to `bar`, which owns them.
    explicit StatusPanels(QStatusBar &bar);

    // Panels outside 1 to 5 are ignored (read as empty).
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    // The settings dialog's OK shows the port and speed (or address and port).
    void setConnectionPanels(const std::string &panel1, const std::string &panel2);

private:
    std::array<QLabel *, 5> panels_{};
};

} // namespace zel
