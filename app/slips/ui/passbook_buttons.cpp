/*
 * Wires the main window's slip-station buttons to the print jobs: the constructor looks up each
 * button by object name and connects its clicked signal to one handler. Each handler runs its work
 * inside one of main_'s job frames (runPrintJob or runQuietJob) and, for the passbook buttons,
 * moves text between the txtPBEntry box and the passbook functions. The cash-in button opens a
 * modal frmCashIn whose print request is turned into a ticket job here.
 */
#include "passbook_buttons.h"

#include "frm_cash_in.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/demo_main.h"
#include "slips/cash_in_ticket.h"
#include "slips/drop_validation.h"
#include "slips/envelope.h"
#include "slips/passbook.h"
#include "slips/slip_sample.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace zel::slips {

PassbookButtons::PassbookButtons(DemoMain &main, QLocale locale)
    : QObject(&main), main_(main), locale_(std::move(locale))
{
    connectButton("btnEnvelope", &PassbookButtons::btnEnvelope_Click);
    connectButton("btnPassBook", &PassbookButtons::btnPassBook_Click);
    connectButton("btnPassBEntry", &PassbookButtons::btnPassBEntry_Click);
    connectButton("cmdDropVal", &PassbookButtons::cmdDropVal_Click);
    connectButton("cmdSlip", &PassbookButtons::cmdSlip_Click);
    connectButton("cmdOpenForm", &PassbookButtons::cmdOpenForm_Click);
    connectButton("cmdInfoPrint", &PassbookButtons::cmdInfoPrint_Click);
}

// A name the window lacks gives a null findChild result and that button stays unwired. With this
// as context, the connection ends when this object is destroyed.
void PassbookButtons::connectButton(const char *objectName, void (PassbookButtons::*handler)())
{
    if (auto *button = main_.findChild<QAbstractButton *>(objectName))
        connect(button, &QAbstractButton::clicked, this, handler);
}

void PassbookButtons::btnEnvelope_Click()
{
    main_.runPrintJob([this] { printEnvelope(main_.link(), main_.defs()); });
}

void PassbookButtons::btnPassBook_Click()
{
    // Looked up before the job, so a missing box only skips showing the page text; the page is
    // still printed.
    auto *txtPBEntry = main_.findChild<QLineEdit *>("txtPBEntry");
    main_.runPrintJob([&] {
        const std::string boxText = passbookPage(main_.link());
        if (txtPBEntry)
            txtPBEntry->setText(QString::fromStdString(boxText));
    });
}

void PassbookButtons::btnPassBEntry_Click()
{
    auto *txtPBEntry = main_.findChild<QLineEdit *>("txtPBEntry");
    if (!txtPBEntry)
        return;
    // Read after runPrintJob returns, so it holds only what a job run within that call set; if the
    // job does not run, it stays false and no message shows.
    bool unusableLine = false;
    main_.runPrintJob([&] {
        const std::optional<std::string> next = passbookEntry(main_.link(), txtPBEntry->text().toStdString());
        if (next)
            txtPBEntry->setText(QString::fromStdString(*next));
        else
            unusableLine = true;
    });
    if (unusableLine)
        main_.prompter().show(passbookLineNumberMessage());
}

void PassbookButtons::cmdDropVal_Click()
{
    main_.runPrintJob([this] { dropVal(main_.link(), main_.defs()); });
}

void PassbookButtons::cmdSlip_Click()
{
    main_.runPrintJob([this] { column42_1(main_.link(), main_.defs(), main_.timeSource()()); });
}

void PassbookButtons::cmdOpenForm_Click()
{
    // The clamp release goes through runQuietJob, the same frame as the cash-in ticket, not
    // runPrintJob.
    main_.runQuietJob([this] { main_.link().Transmit(cmd::clampRelease()); });
}

void PassbookButtons::cmdInfoPrint_Click()
{
    // Parented to the main window, which deletes it with itself; exec() blocks until the form
    // closes, and any print request arrives while it is open.
    auto *window = new frmCashIn(&main_);
    connect(window, &frmCashIn::printRequested, this, [this, window] { printCashInTicket(*window); });
    window->exec();
}

void PassbookButtons::printCashInTicket(const frmCashIn &window)
{
    // Copied before the job, so the lambda's by-reference capture reads this snapshot rather than
    // the form.
    const CashInEntries entries = window.entries();
    main_.runQuietJob([&] {
        // The time is taken inside the job and written in locale_'s regional format.
        slips::printCashInTicket(main_.link(), entries, regionalDateTime(main_.timeSource()(), locale_));
    });
}

PassbookButtons *attachPassbookButtons(DemoMain &main, const QLocale &locale)
{
    // The object's QObject parent is main, so main owns and deletes it.
    return new PassbookButtons(main, locale);
}

} // namespace zel::slips
