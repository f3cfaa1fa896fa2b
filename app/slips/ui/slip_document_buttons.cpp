/*
 * Connects each slip document button found on the main window to its document function, run inside
 * the print job frame with the link, the defaults and the time source.
 */
#include "slip_document_buttons.h"

#include "shell/demo_main.h"
#include "shell/main_tabs.h"
#include "slips/bank_check.h"
#include "slips/slip_documents.h"

namespace zel::slips {
namespace {

using Document = void (*)(const SlipDocumentServices &);

using DocumentButton = ButtonRow<Document>;

// Adapts bankcheckPgMode to the Document signature; it uses only the link and the defaults.
void bankCheck(const SlipDocumentServices &services)
{
    bankcheckPgMode(services.link, services.defs);
}

constexpr DocumentButton documentButtons[] = {
    {"CmdFrankCheck", chkFrank}, {"CmdDepSlip", chkDeposit},   {"CmdPrntCheck", PersCheck},
    {"cmdColumn42", column42},   {"cmdColumn80", longInsForm}, {"CmdSimpleFlip", chekflip},
    {"btnBankCheck", bankCheck},
};

} // namespace

int attachSlipDocumentButtons(DemoMain &main)
{
    // Every one of them waits its turn: a click while a job runs does nothing.
    JobContext &jobs = main.jobs();
    return connectButtons(main, &main, documentButtons, [&jobs](const DocumentButton &document) {
        // The row is captured by value, so the job holds its own copy of the function pointer.
        jobs.runPrintJob([&jobs, document] {
            document.action({jobs.link(), jobs.defs(), jobs.timeSource()});
        });
    });
}

} // namespace zel::slips
