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

void runFramed(DemoMain &main, const FramedButton &button)
{
    ReceiptJob job;
    job.body = [&main, button] { button.action(main.link(), main.defs(), main.timeSource()()); };
    job.ukBody = ukBodyOf(main, button.objectName);
    runReceiptJob(main, job);
}

void runQuiet(DemoMain &main, const QuietButton &button)
{
    main.runQuietJob([&main, button] { supermarketReceipt(main.link(), main.defs(), button.action); });
}

} // namespace

int attachMarketButtons(DemoMain &main)
{
    return connectButtons(main, &main, framedButtons,
                          [&main](const FramedButton &button) { runFramed(main, button); }) +
           connectButtons(main, &main, quietButtons,
                          [&main](const QuietButton &button) { runQuiet(main, button); });
}

} // namespace zel
