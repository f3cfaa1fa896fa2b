/*
 * Runs a receipt job through runPrintJob: ESC @ and the receipt station select, then the UK or
 * normal body. The box order decides whether the start goes inside the boxed part or before it.
 */
#include "receipt_frame.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/global_defs.h"
#include "shell/job_frame.h"

namespace zel {

bool runsUkBody(const GlobalDefs &defs)
{
    return defs.bUkEdition && defs.bModelK310;
}

void startReceipt(PrinterLink &link)
{
    link.Transmit(cmd::initialize());
    link.Transmit(cmd::selectStation(StationSelect::Receipt));
}

bool runReceiptJob(PrintMessage &box, Prompter &prompter, PrinterLink &link, const GlobalDefs &defs,
                   const ReceiptJob &job)
{
    // An empty ukBody falls back to body even in the UK edition on model K310.
    const bool uk = job.ukBody && runsUkBody(defs);
    const std::function<void()> &body = uk ? job.ukBody : job.body;
    if (job.boxOrder == ReceiptBoxOrder::First)
        return runPrintJob(box, prompter, [&] {
            startReceipt(link);
            body();
        });
    return runPrintJob(
        box, prompter, [&] { startReceipt(link); }, body);
}

} // namespace zel
