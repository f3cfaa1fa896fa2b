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

void run(DemoMain &main, Frame frame, const std::function<void()> &job)
{
    if (frame == Frame::Boxed)
        main.runPrintJob(job);
    else
        main.runQuietJob(job);
}

void downloadColorization(DemoMain &main, KvBmpBatchReader &reader)
{
    const std::string path = logoFilePath(main.logos().programFolder(), colorizationFileName);
    HourglassHold hold(main.printMessage().busyState());
    const ColorizationDownload outcome = downloadColorizationFile(
        main.link(), main.prompter(), main.logos().frmWriteMsg(), batchReaderCalls(reader), path);
    if (outcome == ColorizationDownload::Sent)
        main.statusPanels().setPanelText(3, "Legacy Colorization");
}

void downloadLogos(DemoMain &main)
{
    const TwoColourLogoServices services{
        main.link(),
        main.printMessage().busyState(),
        [&main] { return main.maintenance().EraseFlash(); },
        [&main](const std::string &path, std::uint8_t code) { main.logos().DownloadLogo(path, code); },
        [&main] { main.logos().openlogo(); },
        [&main](const std::string &name) { return logoFilePath(main.logos().programFolder(), name); },
    };
    if (downloadTwoColourLogos(services, main.defs()))
        main.statusPanels().setPanelText(3, "Two Color Logos");
}

// The jobs of the legacy colorization tab, and the two-colour logo download.
struct TabJob
{
    const char *objectName;
    Frame frame;
    void (*job)(DemoMain &);
};

constexpr TabJob tabJobs[] = {
    {"cmdAllLegOff", Frame::Quiet,
     [](DemoMain &main) { disableLegacyColorization(main.link(), main.printMessage().busyState()); }},
    {"cmdGfxLegOn", Frame::Quiet, [](DemoMain &main) { enableLegacyColorization(main.link()); }},
    {"btnDisLegacy", Frame::Boxed, [](DemoMain &main) { disableLegacyLogos(main.link()); }},
    {"cmdLegSample", Frame::Boxed, [](DemoMain &main) { legacySampleReceipt(main.link()); }},
    {"cmdDownload2C", Frame::Quiet, downloadLogos},
};

} // namespace

int attachTwoColourButtons(DemoMain &main, const std::string &bitmapLibrary)
{
    int found = connectButtons(main, &main, receiptButtons, [&main](const ReceiptButton &receipt) {
        run(main, receipt.frame, [&main, receipt] { receipt.document(main.link(), main.defs()); });
    });
    found += connectButtons(main, &main, tabJobs, [&main](const TabJob &tabJob) {
        run(main, tabJob.frame, [&main, tabJob] { tabJob.job(main); });
    });

    // The library is bound at the first download and kept for the run, so
    // this button's job carries the reader.
    auto reader = std::make_shared<KvBmpBatchReader>(
        [&main](const std::string &text, const std::string &title) {
            main.prompter().show({text, title, MessageIcon::None, MessageButtons::Ok});
        },
        bitmapLibrary);
    found += connectClick(main, "cmdLegDownload", &main, [&main, reader] {
        main.runQuietJob([&main, reader] { downloadColorization(main, *reader); });
    });
    return found;
}

} // namespace zel
