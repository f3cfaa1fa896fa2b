/*
 * Binds the buttons of the two-colour and legacy colorization tabs, found on the main window by
 * object name, to print jobs. Each table row names a button, a Frame and a function. Receipt rows
 * call a document with the link and defs, and tab rows call a job with TabServices. run routes a
 * Boxed row through runPrintJob and a Quiet row through runQuietJob. The legacy download button
 * carries one shared batch reader, and the function returns how many buttons were connected.
 */
#include "two_colour_buttons.h"

#include "colorization_download.h"
#include "kvbmp_loader.h"
#include "legacy_colorization.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "shell/demo_main.h"
#include "shell/logo_file.h"
#include "shell/main_tabs.h"
#include "two_colour_logos.h"
#include "two_colour_receipts.h"

#include <memory>

namespace zel {
namespace {

using Document = void (*)(PrinterLink &, const GlobalDefs &);

// Chosen per button: run maps Boxed to runPrintJob and Quiet to runQuietJob.
enum class Frame {
    Boxed, // the "Printing..." box; nothing while another job runs
    Quiet, // no box; nothing while another job runs either, so documents never mix
};

struct ReceiptButton
{
    const char *objectName;
    Frame frame;
    Document document;
};

constexpr ReceiptButton receiptButtons[] = {
    {"cmdJ4Grocery2C", Frame::Quiet, j4GroceryReceipt},
    {"cmdVeskOrran", Frame::Boxed, veskOrranReceipt},
    {"cmdHaldovane", Frame::Boxed, haldovaneReceipt},
    {"btnZelBank", Frame::Boxed, zelBankReceipt},
    {"cmdBakery2C", Frame::Quiet, bakeryReceipt},
    {"cmdIceCreamReceipt2C", Frame::Quiet, iceCreamReceipt},
    {"cmdPrintChromletLogo", Frame::Boxed, chromletLogoPrint},
};

constexpr const char *colorizationFileName = "chromlet.cpb";

// What the jobs of these tabs use.
struct TabServices
{
    // All four are references into main's services, so every copy of TabServices shares them.
    JobContext &jobs;
    PrinterMaintenance &maintenance;
    LogoDownloader &logos;
    StatusPanels &panels;
};

void run(JobContext &jobs, Frame frame, const std::function<void()> &job)
{
    if (frame == Frame::Boxed)
        jobs.runPrintJob(job);
    else
        jobs.runQuietJob(job);
}

void downloadColorization(const TabServices &tab, KvBmpBatchReader &reader)
{
    JobContext &jobs = tab.jobs;
    const std::string path = logoFilePath(tab.logos.programFolder(), colorizationFileName);
    // The busy state is held while the download below runs.
    HourglassHold hold(jobs.printMessage().busyState());
    const ColorizationDownload outcome = downloadColorizationFile(
        jobs.link(), jobs.prompter(), tab.logos.frmWriteMsg(), batchReaderCalls(reader), path);
    // Status panel 3 changes only when the file was sent; any other outcome leaves it as it was.
    if (outcome == ColorizationDownload::Sent)
        tab.panels.setPanelText(3, "Legacy Colorization");
}

void downloadLogos(const TabServices &tab)
{
    JobContext &jobs = tab.jobs;
    LogoDownloader &logos = tab.logos;
    // The lambdas capture by reference. That holds because downloadTwoColourLogos finishes before
    // this function returns.
    const TwoColourLogoServices services{
        jobs.link(),
        jobs.printMessage().busyState(),
        [&tab] { return tab.maintenance.EraseFlash(); },
        [&logos](const std::string &path, std::uint8_t code) { logos.DownloadLogo(path, code); },
        [&logos] { logos.openlogo(); },
        [&logos](const std::string &name) { return logoFilePath(logos.programFolder(), name); },
    };
    if (downloadTwoColourLogos(services, jobs.defs()))
        tab.panels.setPanelText(3, "Two Color Logos");
}

// The jobs of the legacy colorization tab, and the two-colour logo download.
struct TabJob
{
    const char *objectName;
    Frame frame;
    void (*job)(const TabServices &);
};

constexpr TabJob tabJobs[] = {
    {"cmdAllLegOff", Frame::Quiet,
     [](const TabServices &tab) {
         disableLegacyColorization(tab.jobs.link(), tab.jobs.printMessage().busyState());
     }},
    {"cmdGfxLegOn", Frame::Quiet, [](const TabServices &tab) { enableLegacyColorization(tab.jobs.link()); }},
    {"btnDisLegacy", Frame::Boxed, [](const TabServices &tab) { disableLegacyLogos(tab.jobs.link()); }},
    {"cmdLegSample", Frame::Boxed, [](const TabServices &tab) { legacySampleReceipt(tab.jobs.link()); }},
    {"cmdDownload2C", Frame::Quiet, downloadLogos},
};

} // namespace

int attachTwoColourButtons(DemoMain &main, const std::string &bitmapLibrary)
{
    const TabServices tab{main.jobs(), main.maintenance(), main.logos(), main.statusPanels()};
    JobContext &jobs = tab.jobs;
    // found adds up the count that connectButtons reports for each table.
    int found = connectButtons(main, &main, receiptButtons, [&jobs](const ReceiptButton &receipt) {
        run(jobs, receipt.frame, [&jobs, receipt] { receipt.document(jobs.link(), jobs.defs()); });
    });
    // tab is copied into every connection and every job. The copy is cheap because it holds only
    // references.
    found += connectButtons(main, &main, tabJobs, [tab](const TabJob &tabJob) {
        run(tab.jobs, tabJob.frame, [tab, tabJob] { tabJob.job(tab); });
    });

    // The library is bound at the first download and kept for the run, so
    // this button's job carries the reader.
    auto reader = std::make_shared<KvBmpBatchReader>(
        [&jobs](const std::string &text, const std::string &title) {
            // Messages from the reader show as an OK box with no icon.
            jobs.prompter().show({text, title, MessageIcon::None, MessageButtons::Ok});
        },
        bitmapLibrary);
    // The job captures the shared_ptr, so every click uses the one reader made here.
    found += connectClick(main, "cmdLegDownload", &main, [tab, reader] {
        tab.jobs.runQuietJob([tab, reader] { downloadColorization(tab, *reader); });
    });
    return found;
}

} // namespace zel
