/*
 * Wires the buttons of the main window's slip and MICR tab to their print jobs through one table
 * of object names and member handlers, passed to connectButtons. window_ is the main window, used
 * to find controls and to parent the cash-in form; jobs_ is its job context, whose runPrintJob or
 * runQuietJob frame wraps each piece of work. The passbook handlers carry text between the
 * txtPBEntry box and the passbook functions, and the cash-in form's print request becomes a ticket
 * job.
 */
#include "slip_and_micr_tab_buttons.h"

#include "frm_cash_in.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/demo_main.h"
#include "shell/main_tabs.h"
#include "slips/cash_in_ticket.h"
#include "slips/drop_validation.h"
#include "slips/envelope.h"
#include "slips/passbook.h"
#include "slips/slip_sample.h"

#include <QLineEdit>

namespace zel::slips {

SlipAndMicrTabButtons::SlipAndMicrTabButtons(DemoMain &main, QLocale locale)
    : QObject(&main), window_(main), jobs_(main.jobs()), locale_(std::move(locale))
{
    using TabButton = ButtonRow<void (SlipAndMicrTabButtons::*)()>;
    // Static and constexpr, so the table is built once; each row pairs an object name with a
    // member-function pointer.
    static constexpr TabButton tabButtons[] = {
        {"btnEnvelope", &SlipAndMicrTabButtons::btnEnvelope_Click},
        {"btnPassBook", &SlipAndMicrTabButtons::btnPassBook_Click},
        {"btnPassBEntry", &SlipAndMicrTabButtons::btnPassBEntry_Click},
        {"cmdDropVal", &SlipAndMicrTabButtons::cmdDropVal_Click},
        {"cmdSlip", &SlipAndMicrTabButtons::cmdSlip_Click},
        {"cmdOpenForm", &SlipAndMicrTabButtons::cmdOpenForm_Click},
        {"cmdInfoPrint", &SlipAndMicrTabButtons::cmdInfoPrint_Click},
    };
    // Each found button's click calls its row's member through this, as in (this->*action)(); a
    // missing name is skipped.
    connectButtons(window_, this, tabButtons, [this](const TabButton &button) { (this->*button.action)(); });
}

void SlipAndMicrTabButtons::btnEnvelope_Click()
{
    jobs_.runPrintJob([this] { printEnvelope(jobs_.link(), jobs_.defs()); });
}

void SlipAndMicrTabButtons::btnPassBook_Click()
{
    // A missing box only skips showing the page text; the page job still runs.
    auto *txtPBEntry = window_.findChild<QLineEdit *>("txtPBEntry");
    jobs_.runPrintJob([&] {
        const std::string boxText = passbookPage(jobs_.link());
        if (txtPBEntry)
            txtPBEntry->setText(QString::fromStdString(boxText));
    });
}

void SlipAndMicrTabButtons::btnPassBEntry_Click()
{
    auto *txtPBEntry = window_.findChild<QLineEdit *>("txtPBEntry");
    if (!txtPBEntry)
        return;
    // Set only inside a job that ran during runPrintJob and read once it returns; if the job does
    // not run, no message shows.
    bool unusableLine = false;
    jobs_.runPrintJob([&] {
        const std::optional<std::string> next = passbookEntry(jobs_.link(), txtPBEntry->text().toStdString());
        if (next)
            txtPBEntry->setText(QString::fromStdString(*next));
        else
            unusableLine = true;
    });
    if (unusableLine)
        jobs_.prompter().show(passbookLineNumberMessage());
}

void SlipAndMicrTabButtons::cmdDropVal_Click()
{
    jobs_.runPrintJob([this] { dropVal(jobs_.link(), jobs_.defs()); });
}

void SlipAndMicrTabButtons::cmdSlip_Click()
{
    jobs_.runPrintJob([this] { column42_1(jobs_.link(), jobs_.defs(), jobs_.timeSource()()); });
}

void SlipAndMicrTabButtons::cmdOpenForm_Click()
{
    // Sends only the clamp release command, in the quiet frame rather than the print frame.
    jobs_.runQuietJob([this] { jobs_.link().Transmit(cmd::clampRelease()); });
}

void SlipAndMicrTabButtons::cmdInfoPrint_Click()
{
    // Owned by window_ as its Qt parent; exec() runs the form modally, so printRequested fires
    // while it is still open.
    auto *window = new frmCashIn(&window_);
    connect(window, &frmCashIn::printRequested, this, [this, window] { printCashInTicket(*window); });
    window->exec();
}

void SlipAndMicrTabButtons::printCashInTicket(const frmCashIn &window)
{
    // Taken before the job, so the by-reference capture sees this local copy and not the form.
    const CashInEntries entries = window.entries();
    jobs_.runQuietJob([&] {
        slips::printCashInTicket(jobs_.link(), entries, regionalDateTime(jobs_.timeSource()(), locale_));
    });
}

SlipAndMicrTabButtons *attachSlipAndMicrTabButtons(DemoMain &main, const QLocale &locale)
{
    return new SlipAndMicrTabButtons(main, locale);
}

} // namespace zel::slips
