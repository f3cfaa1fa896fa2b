// The main window's MICR read buttons and clamp-delay options, wired to the
// MICR read and to iClampDelay. The controls are found by object name; one
// that the window does not have is left out.
#pragma once

#include "slips/ui/frm_micr_form.h"

#include <QObject>

namespace zel {
class DemoMain;
class JobContext;
} // namespace zel

namespace zel::slips {

class MicrButtons : public QObject
{
    Q_OBJECT
public:
    // Belongs to `main`.
    explicit MicrButtons(DemoMain &main);

    MicrWindow &micrWindow() { return window_; }

private:
    void wireReadButtons(const QWidget &main);
    void wireClampDelayOptions(const QWidget &main);
    // Busy guard, busy box, the read, busy box closed.
    void readMicrClicked(bool bEndorse, bool bEject, bool letEventsRunOnce);

    JobContext &jobs_;
    MicrWindow window_;
};

MicrButtons *attachMicrButtons(DemoMain &main);

} // namespace zel::slips
