// The buttons of the main window's "Slip And Micr Functions" tab: the
// envelope, the passbook page and entries, the drop validation, the slip
// sample, the clamp release and the cash-in ticket. (Its MICR read, bank check
// and check frank are wired with their kind elsewhere.) The controls are
// found by object name; one that the window does not have is left out.
#pragma once

#include "shell/date_time_strings.h"

#include <QLocale>
#include <QObject>

class QWidget;

namespace zel {
class DemoMain;
class JobContext;
} // namespace zel

namespace zel::slips {

class frmCashIn;

class SlipAndMicrTabButtons : public QObject
{
    Q_OBJECT
public:
    // Belongs to `main`. The cash-in ticket writes its date and time as
    // `locale` does.
    SlipAndMicrTabButtons(DemoMain &main, QLocale locale);

private:
    void btnEnvelope_Click();
    void btnPassBook_Click();
    void btnPassBEntry_Click();
    void cmdDropVal_Click();
    void cmdSlip_Click();
    void cmdOpenForm_Click();
    void cmdInfoPrint_Click();
    void printCashInTicket(const frmCashIn &window);

    QWidget &window_;
    JobContext &jobs_;
    QLocale locale_;
};

SlipAndMicrTabButtons *attachSlipAndMicrTabButtons(DemoMain &main, const QLocale &locale = QLocale::system());

} // namespace zel::slips
