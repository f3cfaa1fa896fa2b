#include "slip_document_buttons.h"

#include "shell/demo_main.h"
#include "shell/main_tabs.h"
#include "slips/bank_check.h"
#include "slips/slip_documents.h"

namespace zel::slips {
namespace {

using Document = void (*)(const SlipDocumentServices &);

struct DocumentButton
{
    const char *objectName;
    Document body;
};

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
    int found = 0;
    // Every one of them waits its turn: a click while a job runs does nothing.
    for (const DocumentButton &document : documentButtons)
        found += connectClick(main, document.objectName, &main, [&main, body = document.body] {
            main.runPrintJob([&main, body] { body({main.link(), main.defs(), main.timeSource()}); });
        });
    return found;
}

} // namespace zel::slips
