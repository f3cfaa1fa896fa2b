// Wires the account summary buttons of the receipt tab and the paper type
// options of the two-colour tab, found on the main window by object name.
#pragma once

#include "account_summary.h"
#include "paper_type.h"

#include <QObject>

class QWidget;

namespace zel {

class DemoMain;
class JobContext;

class SummaryAndPaperTypeControls : public QObject
{
public:
    // Belongs to `main`.
    explicit SummaryAndPaperTypeControls(DemoMain &main);

    // The option shown selected; the start option when the window has none.
    PaperTypeOption selectedPaperType() const;

private:
    void wireSummaryButtons();
    void wirePaperTypeOptions();
    // While a job runs the options cannot change: a selection would send a
    // printer reset into the middle of that job's document.
    void lockOptionsWhileBusy();
    void summaryClicked(SummaryForm form);
    void paperTypeSelected(PaperTypeOption option);

    QWidget &window_;
    JobContext &jobs_;
};

// Connects the buttons and options; the returned object belongs to `main`.
SummaryAndPaperTypeControls *attachSummaryAndPaperTypeControls(DemoMain &main);

} // namespace zel
