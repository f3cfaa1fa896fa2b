#include "receipt_buttons.h"

#include "atm_receipt.h"
#include "feature_sample.h"
#include "products_sheet.h"
#include "receipt_frame.h"
#include "shell/demo_main.h"

#include <QPushButton>

namespace zel {
namespace {

using Document = void (*)(PrinterLink &, const GlobalDefs &);

struct SampleButton
{
    const char *objectName;
    ReceiptBoxOrder boxOrder;
    Document body;
};

// The UK bodies of "Products" and "Sample " are not part of this build, so
// those buttons run their ordinary body in every edition.
constexpr SampleButton sampleButtons[] = {
    {"CmdRect", ReceiptBoxOrder::First, barCode},
    {"CmdRectLogo", ReceiptBoxOrder::AfterStationSelect, barcode2},
    {"CmdATM", ReceiptBoxOrder::AfterStationSelect, ATMrecpt},
};

} // namespace

int attachReceiptButtons(DemoMain &main)
{
    int found = 0;
    for (const SampleButton &sample : sampleButtons) {
        auto *button = main.findChild<QPushButton *>(sample.objectName);
        if (!button)
            continue;
        ++found;
        QObject::connect(button, &QPushButton::clicked, &main, [&main, sample] {
            ReceiptJob job;
            job.boxOrder = sample.boxOrder;
            job.body = [&main, sample] { sample.body(main.link(), main.defs()); };
            runReceiptJob(main.printMessage(), main.prompter(), main.link(), main.defs(), job);
        });
    }
    return found;
}

} // namespace zel
