/*
 * Connects the account summary buttons and the paper type options, found by object name on the
 * main window. It keeps the window for lookups and its JobContext for jobs. Each summary click
 * passes its row's form to summaryClicked, which checks the form against the selected paper. It
 * then either shows a warning or runs a receipt job that sends the normal or wide summary. A newly
 * checked option runs a quiet job that selects that paper type, and every option found is disabled
 * while the print message reports busy.
 */
#include "summary_paper_controls.h"

#include "receipt_buttons.h"
#include "receipt_frame.h"
#include "shell/demo_main.h"
#include "shell/main_tabs.h"

#include <QAbstractButton>
#include <QPointer>

namespace zel {
namespace {

using SummaryButton = ButtonRow<SummaryForm>;

constexpr SummaryButton summaryButtons[] = {
    {"CmdAcctSum", SummaryForm::Normal},
    {"CmdAcctWide", SummaryForm::Wide},
};

} // namespace

SummaryAndPaperTypeControls::SummaryAndPaperTypeControls(DemoMain &main)
    : QObject(&main), window_(main), jobs_(main.jobs())
{
    wireSummaryButtons();
    wirePaperTypeOptions();
    lockOptionsWhileBusy();
}

PaperTypeOption SummaryAndPaperTypeControls::selectedPaperType() const
{
    // Scans in paperTypeChoices order, and the first option that is found and checked wins.
    // Otherwise paperTypeAtStart is returned.
    for (const PaperTypeChoice &choice : paperTypeChoices) {
        const auto *option = window_.findChild<QAbstractButton *>(choice.objectName);
        if (option && option->isChecked())
            return choice.option;
    }
    return paperTypeAtStart;
}

void SummaryAndPaperTypeControls::wireSummaryButtons()
{
    // connectButtons hands each connected row to the lambda, so the summary form arrives as
    // button.action.
    connectButtons(window_, this, summaryButtons,
                   [this](const SummaryButton &button) { summaryClicked(button.action); });
}

void SummaryAndPaperTypeControls::wirePaperTypeOptions()
{
    // A selection sends its command; a click on the option already selected
    // changes nothing and sends nothing.
    for (const PaperTypeChoice &choice : paperTypeChoices)
        if (auto *control = window_.findChild<QAbstractButton *>(choice.objectName))
            connect(control, &QAbstractButton::toggled, this, [this, option = choice.option](bool checked) {
                // A switch between options toggles two of them, and only the newly checked one
                // sends.
                if (checked)
                    paperTypeSelected(option);
            });
}

void SummaryAndPaperTypeControls::lockOptionsWhileBusy()
{
    QList<QPointer<QAbstractButton>> options;
    for (const PaperTypeChoice &choice : paperTypeChoices)
        if (auto *control = window_.findChild<QAbstractButton *>(choice.objectName))
            options.append(control);
    // The list is captured by copy. Busy true disables each remaining option, and false enables it
    // again.
    jobs_.printMessage().busyState().addListener([options](bool busy) {
        for (const QPointer<QAbstractButton> &option : options)
            if (option)
                option->setEnabled(!busy);
    });
}

void SummaryAndPaperTypeControls::summaryClicked(SummaryForm form)
{
    // The paper is checked before the busy guard, so the warning also shows
    // while another job runs.
    if (!summaryAllowed(form, jobs_.defs(), selectedPaperType())) {
        jobs_.prompter().show(formatWarning());
        return;
    }
    ReceiptJob job;
    job.body = [this, form] {
        if (form == SummaryForm::Normal)
            acctSummNorm(jobs_.link());
        else
            acctSummWide(jobs_.link());
    };
    runReceiptJob(jobs_, job);
}

void SummaryAndPaperTypeControls::paperTypeSelected(PaperTypeOption option)
{
    jobs_.runQuietJob([this, option] { selectPaperType(jobs_.link(), option); });
}

SummaryAndPaperTypeControls *attachSummaryAndPaperTypeControls(DemoMain &main)
{
    return new SummaryAndPaperTypeControls(main);
}

} // namespace zel
