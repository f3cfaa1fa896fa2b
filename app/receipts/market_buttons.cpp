/*
 * Connects two tables of receipt buttons. Framed buttons run a dated document in a receipt job,
 * with a UK body looked up by the button's object name. Quiet buttons run supermarketReceipt
 * through runQuietJob with their print style.
 */
#include "market_buttons.h"

#include "clean_receipt.h"
#include "receipt_buttons.h"
#include "receipt_frame.h"
#include "shell/demo_main.h"
#include "shell/main_tabs.h"
#include "supermarket_receipt.h"
#include "two_part_receipt.h"
#include "uk_bodies.h"

namespace zel {
namespace {

using DatedDocument = void (*)(PrinterLink &, GlobalDefs &, const LocalDateTime &);

using FramedButton = ButtonRow<DatedDocument>;

// Each entry pairs an object name with a document taking link, defs and the current time.
constexpr FramedButton framedButtons[] = {
    {"CmdDblRect", doubleRecpt},
    {"CmdLong", CleanReceipt},
};

using QuietButton = ButtonRow<SupermarketPrint>;

// No box and no station select; like every print button they send nothing
// while another job runs, so two documents never mix on the paper.
constexpr QuietButton quietButtons[] = {
    {"CmdSMNormalReceipt", SupermarketPrint::Standard},
    {"CmdSMDHDWReceipt", SupermarketPrint::Senior},
};

void runFramed(JobContext &jobs, LogoDownloader &logos, const FramedButton &button)
{
    ReceiptJob job;
    // The button is captured by value, and the time source is called inside the body, so the date
    // printed is when the job runs, not when the button was clicked.
    job.body = [&jobs, button] { button.action(jobs.link(), jobs.defs(), jobs.timeSource()()); };
    // The UK body is looked up by the button's object name.
    job.ukBody = ukBodyOf(jobs, logos, button.objectName);
    runReceiptJob(jobs, job);
}

void runQuiet(JobContext &jobs, const QuietButton &button)
{
    jobs.runQuietJob([&jobs, button] { supermarketReceipt(jobs.link(), jobs.defs(), button.action); });
}

} // namespace

int attachMarketButtons(DemoMain &main)
{
    JobContext &jobs = main.jobs();
    LogoDownloader &logos = main.logos();
    // The counts of found buttons from both tables are added, so a missing button lowers the
    // total.
    return connectButtons(main, &main, framedButtons,
                          [&jobs, &logos](const FramedButton &button) { runFramed(jobs, logos, button); }) +
           connectButtons(main, &main, quietButtons,
                          [&jobs](const QuietButton &button) { runQuiet(jobs, button); });
}

} // namespace zel
