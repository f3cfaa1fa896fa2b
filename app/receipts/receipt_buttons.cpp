/*
 * Table-driven wiring of the three receipt sample buttons. Each entry names the button, its box
 * order and its document. connectButtons attaches a handler that wraps the document in a
 * ReceiptJob and runs it in the receipt frame.
 */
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

bool runReceiptJob(JobContext &jobs, const ReceiptJob &job)
{
    return runReceiptJob(jobs.printMessage(), jobs.prompter(), jobs.link(), jobs.defs(), job);
}

int attachReceiptButtons(DemoMain &main)
{
    JobContext &jobs = main.jobs();
    LogoDownloader &logos = main.logos();
    return connectButtons(main, &main, sampleButtons, [&jobs, &logos](const SampleButton &sample) {
        ReceiptJob job;
        job.boxOrder = sample.boxOrder;
        // Copies the table entry into the body. The UK body, if any, is looked up by the button's
        // object name.
        job.body = [&jobs, sample] { sample.body(jobs.link(), jobs.defs()); };
        job.ukBody = ukBodyOf(jobs, logos, sample.objectName);
        runReceiptJob(jobs, job);
    });
}

} // namespace zel
