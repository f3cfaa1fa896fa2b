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

bool run(DemoMain &main, Frame frame, const std::function<void()> &job)
{
    return frame == Frame::Boxed ? main.runPrintJob(job) : main.runQuietJob(job);
}

void downloadColorization(DemoMain &main, KvBmpBatchReader &reader)
{
    const std::string path = logoFilePath(main.programFolder(), colorizationFileName);
    HourglassHold hold(main.printMessage().busyState());
    const ColorizationDownload outcome = downloadColorizationFile(
        main.link(), main.prompter(), main.frmWriteMsg(), batchReaderCalls(reader), path);
    if (outcome == ColorizationDownload::Sent)
        main.setPanelText(3, "Legacy Colorization");
}

void downloadLogos(DemoMain &main)
{
    const TwoColourLogoServices services{
        main.link(),
        main.printMessage().busyState(),
        [&main] { return main.EraseFlash(); },
        [&main](const std::string &path, std::uint8_t code) { main.DownloadLogo(path, code); },
        [&main] { main.openlogo(); },
        [&main](const std::string &name) { return logoFilePath(main.programFolder(), name); },
    };
    if (downloadTwoColourLogos(services, main.defs()))
        main.setPanelText(3, "Two Color Logos");
}

} // namespace

int attachTwoColourButtons(DemoMain &main, const std::string &bitmapLibrary)
{
    int found = 0;
    for (const ReceiptButton &receipt : receiptButtons)
        found += connectClick(main, receipt.objectName, &main, [&main, receipt] {
            run(main, receipt.frame, [&main, receipt] { receipt.document(main.link(), main.defs()); });
        });

    found += connectClick(main, "cmdAllLegOff", &main, [&main] {
        main.runQuietJob(
            [&main] { disableLegacyColorization(main.link(), main.printMessage().busyState()); });
    });
    found += connectClick(main, "cmdGfxLegOn", &main,
                          [&main] { main.runQuietJob([&main] { enableLegacyColorization(main.link()); }); });
    found += connectClick(main, "btnDisLegacy", &main,
                          [&main] { main.runPrintJob([&main] { disableLegacyLogos(main.link()); }); });
    found += connectClick(main, "cmdLegSample", &main,
                          [&main] { main.runPrintJob([&main] { legacySampleReceipt(main.link()); }); });

    // The library is bound at the first download and kept for the run.
    auto reader = std::make_shared<KvBmpBatchReader>(
        [&main](const std::string &text, const std::string &title) {
            main.prompter().show({text, title, MessageIcon::None, MessageButtons::Ok});
        },
        bitmapLibrary);
    found += connectClick(main, "cmdLegDownload", &main, [&main, reader] {
        main.runQuietJob([&main, reader] { downloadColorization(main, *reader); });
    });

    found += connectClick(main, "cmdDownload2C", &main,
                          [&main] { main.runQuietJob([&main] { downloadLogos(main); }); });
    return found;
}

} // namespace zel
