#include "receipt_buttons.h"

#include "atm_receipt.h"
#include "feature_sample.h"
#include "products_sheet.h"
#include "receipt_frame.h"
#include "shell/demo_main.h"
#include "shell/main_tabs.h"
#include "uk_bodies.h"

namespace zel {
namespace {

using Document = void (*)(PrinterLink &, const GlobalDefs &);

struct SampleButton
{
    const char *objectName;
    ReceiptBoxOrder boxOrder;
    Document body;
};

constexpr SampleButton sampleButtons[] = {
    {"CmdRect", ReceiptBoxOrder::First, barCode},
    {"CmdRectLogo", ReceiptBoxOrder::AfterStationSelect, barcode2},
    {"CmdATM", ReceiptBoxOrder::AfterStationSelect, ATMrecpt},
};

} // namespace

bool runReceiptJob(DemoMain &main, const ReceiptJob &job)
{
    return runReceiptJob(main.printMessage(), main.prompter(), main.link(), main.defs(), job);
}

int attachReceiptButtons(DemoMain &main)
{
    return connectButtons(main, &main, sampleButtons, [&main](const SampleButton &sample) {
        ReceiptJob job;
        job.boxOrder = sample.boxOrder;
        job.body = [&main, sample] { sample.body(main.link(), main.defs()); };
        job.ukBody = ukBodyOf(main, sample.objectName);
        runReceiptJob(main, job);
    });
}

} // namespace zel
