/*
 * Connects the account summary buttons and the paper type options, found by object name on the
 * main window. The constructor wires each group once. A summary click goes to summaryClicked with
 * the button's form, a newly checked option goes to paperTypeSelected, and the options are
 * disabled whenever the print message reports busy. summaryClicked refuses a form that the
 * selected paper does not allow and shows a warning instead. Otherwise it hands runReceiptJob a
 * job that sends the normal or wide summary over the link.
 */
#include "summary_buttons.h"

#include "receipt_frame.h"
#include "shell/demo_main.h"

#include <QAbstractButton>
#include <QPointer>

namespace zel {
namespace {

struct SummaryButton
{
    const char *objectName;
    SummaryForm form;
};

constexpr SummaryButton summaryButtons[] = {
    {"CmdAcctSum", SummaryForm::Normal},
    {"CmdAcctWide", SummaryForm::Wide},
};

} // namespace

// QObject(&main) makes main the owner. A control missing at this point is never connected.
SummaryButtons::SummaryButtons(DemoMain &main) : QObject(&main), main_(main)
{
    wireSummaryButtons();
    wirePaperTypeOptions();
    lockOptionsWhileBusy();
}

PaperTypeOption SummaryButtons::selectedPaperType() const
{
    // The first checked option in paperTypeChoices order wins. With none checked or found,
    // paperTypeAtStart is returned.
    for (const PaperTypeChoice &choice : paperTypeChoices) {
        const auto *option = main_.findChild<QAbstractButton *>(choice.objectName);
        if (option && option->isChecked())
            return choice.option;
    }
    return paperTypeAtStart;
}

void SummaryButtons::wireSummaryButtons()
{
    for (const SummaryButton &button : summaryButtons)
        if (auto *control = main_.findChild<QAbstractButton *>(button.objectName))
            connect(control, &QAbstractButton::clicked, this,
                    [this, form = button.form] { summaryClicked(form); });
}

void SummaryButtons::wirePaperTypeOptions()
{
    // A selection sends its command; a click on the option already selected
    // changes nothing and sends nothing.
    for (const PaperTypeChoice &choice : paperTypeChoices)
        if (auto *control = main_.findChild<QAbstractButton *>(choice.objectName))
            connect(control, &QAbstractButton::toggled, this, [this, option = choice.option](bool checked) {
                // Switching from option A to option B toggles both, but only B's signal carries
                // checked true, so exactly one command goes out.
                if (checked)
                    paperTypeSelected(option);
            });
}

void SummaryButtons::lockOptionsWhileBusy()
{
    // A QPointer turns null if its button is destroyed, and the listener checks for that before
    // each use.
    QList<QPointer<QAbstractButton>> options;
    for (const PaperTypeChoice &choice : paperTypeChoices)
        if (auto *control = main_.findChild<QAbstractButton *>(choice.objectName))
            options.append(control);
    main_.printMessage().busyState().addListener([options](bool busy) {
        for (const QPointer<QAbstractButton> &option : options)
            if (option)
                option->setEnabled(!busy);
    });
}

void SummaryButtons::summaryClicked(SummaryForm form)
{
    // The paper is checked before the busy guard, so the warning also shows
    // while another job runs.
    if (!summaryAllowed(form, main_.defs(), selectedPaperType())) {
        main_.prompter().show(formatWarning());
        return;
    }
    ReceiptJob job;
    job.body = [this, form] {
        // Any form other than Normal sends the wide summary.
        if (form == SummaryForm::Normal)
            acctSummNorm(main_.link());
        else
            acctSummWide(main_.link());
    };
    runReceiptJob(main_.printMessage(), main_.prompter(), main_.link(), main_.defs(), job);
}

void SummaryButtons::paperTypeSelected(PaperTypeOption option)
{
    main_.runQuietJob([this, option] { selectPaperType(main_.link(), option); });
}

SummaryButtons *attachSummaryButtons(DemoMain &main)
{
    return new SummaryButtons(main);
}

} // namespace zel
