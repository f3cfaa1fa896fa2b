#include "bank_check.h"

#include "clamp_delay.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "link/timer_waits.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

namespace zel::slips {
namespace {

// Print area of the page: origin 0,0, 752 dots across, 1360 dots down.
constexpr int pageWidthDots = 752;
constexpr int pageHeightDots = 1360;
// Each field is preceded by nine writes of the blank run.
constexpr int blankRunsBeforeField = 9;

// The K330 wraps the page in a framing of its own.
bool framesThePage(const GlobalDefs &defs)
{
    return defs.bModelK330 || defs.bModelRQ130;
}

void sendBlankRuns(PrinterLink &link)
{
    const Bytes blankRun(10, ' ');
    for (int run = 0; run < blankRunsBeforeField; ++run)
        link.Transmit(blankRun);
}

void sendPage(PrinterLink &link, const GlobalDefs &defs)
{
    const Bytes lf = cmd::lineFeed();
    const Bytes payee = Bytes(21, ' ') + Bytes(defs.bModelRQ130 ? maker::partnerName : maker::name);
    link.Transmit(cmd::initialize());
    link.Transmit(clampDelayCommand(defs.iClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    if (framesThePage(defs))
        link.Transmit(cmd::usTilde(0x02));
    link.Transmit(cmd::dc4(0x06));
    link.Transmit(cmd::selectPageMode());
    link.Transmit(cmd::pageModePrintArea(0, 0, pageWidthDots, pageHeightDots));
    link.Transmit(cmd::pageModeDirection(1));
    link.Transmit(cmd::unidirectional(false));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::dc4(0x02) + cmd::nak(0x15));
    sendBlankRuns(link);
    link.Transmit("             01/12/05" + lf);
    link.Transmit(cmd::dc4(0x02) + cmd::nak(0x1D));
    sendBlankRuns(link);
    link.Transmit("               *110.67");
    link.Transmit(cmd::nak(0x10));
    link.Transmit(cmd::printMode(PrintMode::DoubleWide));
    link.Transmit(payee + lf);
    link.Transmit(cmd::nak(0x10));
    link.Transmit("                  ONE HUNDRED TEN AND 67/100 " + lf);
    link.Transmit("              " + lf);
    if (framesThePage(defs))
        link.Transmit(cmd::usTilde(0x01));
    link.Transmit(cmd::formFeed());
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::initialize());
}

} // namespace

void bankcheckPgMode(PrinterLink &link, const GlobalDefs &defs)
{
    link.PurgeInComm();
    sendPage(link, defs);
    // Only what the printer sends after the page counts as its report.
    link.PurgeInComm();
    if (!waitForReply(link, bankCheckReplyWaitMs))
        link.Transmit(cmd::slipEnd());
}

} // namespace zel::slips
