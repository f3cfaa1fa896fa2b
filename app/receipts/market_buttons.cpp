#include "market_buttons.h"

#include "clean_receipt.h"
#include "receipt_buttons.h"
#include "receipt_frame.h"
#include "shell/demo_main.h"
#include "shell/main_tabs.h"
#include "supermarket_receipt.h"
#include "two_part_receipt.h"
#include "uk_bodies.h"

#include <span>

namespace zel {
namespace {

using DatedDocument = void (*)(PrinterLink &, GlobalDefs &, const LocalDateTime &);

struct FramedButton
{
    const char *objectName;
    DatedDocument body;
};

constexpr FramedButton framedButtons[] = {
    {"CmdDblRect", doubleRecpt},
    {"CmdLong", CleanReceipt},
};

struct QuietButton
{
    const char *objectName;
    SupermarketPrint print;
};

// No box and no station select; like every print button they send nothing
// while another job runs, so two documents never mix on the paper.
constexpr QuietButton quietButtons[] = {
    {"CmdSMNormalReceipt", SupermarketPrint::Standard},
    {"CmdSMDHDWReceipt", SupermarketPrint::Senior},
};

template <typename Button, typename Click>
int connectButtons(DemoMain &main, std::span<const Button> buttons, Click click)
{
    int found = 0;
    for (const Button &button : buttons)
        found +=
            connectClick(main, button.objectName, &main, [&main, button, click] { click(main, button); });
    return found;
}

void runFramed(DemoMain &main, const FramedButton &button)
{
    ReceiptJob job;
    job.body = [&main, button] { button.body(main.link(), main.defs(), main.timeSource()()); };
    job.ukBody = ukBodyOf(main, button.objectName);
    runReceiptJob(main, job);
}

void runQuiet(DemoMain &main, const QuietButton &button)
{
    main.runQuietJob([&main, button] { supermarketReceipt(main.link(), main.defs(), button.print); });
}

} // namespace

int attachMarketButtons(DemoMain &main)
{
    return connectButtons<FramedButton>(main, framedButtons, runFramed) +
           connectButtons<QuietButton>(main, quietButtons, runQuiet);
}

} // namespace zel
