// The main window's slip-station buttons for the envelope, the passbook page
// and entries, the drop validation, the slip sample, the clamp release and
// the cash-in ticket. The controls are found by object name; one that the
// window does not have is left out.
#pragma once

#include "shell/date_time_strings.h"

#include <QLocale>
#include <QObject>

namespace zel {
class DemoMain;
}

namespace zel::slips {

class frmCashIn;

class PassbookButtons : public QObject
{
    Q_OBJECT
public:
    // Belongs to `main`. The cash-in ticket writes its date and time as
    // `locale` does.
    PassbookButtons(DemoMain &main, QLocale locale);

private:
    void connectButton(const char *objectName, void (PassbookButtons::*handler)());
    void btnEnvelope_Click();
    void btnPassBook_Click();
    void btnPassBEntry_Click();
    void cmdDropVal_Click();
    void cmdSlip_Click();
    void cmdOpenForm_Click();
    void cmdInfoPrint_Click();
    void printCashInTicket(const frmCashIn &window);

    DemoMain &main_;
    QLocale locale_;
};

PassbookButtons *attachPassbookButtons(DemoMain &main, const QLocale &locale = QLocale::system());

} // namespace zel::slips
