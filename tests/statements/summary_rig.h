// The main window on the link fakes with the account summary buttons and the
// paper type options wired, for tests that click them.
#pragma once

#include "receipts/summary_paper_controls.h"
#include "shell/shell_rig.h"

#include <QAbstractButton>

namespace zel::testing {

struct SummaryRig : ShellRig
{
    explicit SummaryRig(bool GlobalDefs::*model = &GlobalDefs::bModelK350)
    {
        defs.*model = true;
        buttons = attachSummaryAndPaperTypeControls(window);
    }

    QAbstractButton *control(const char *objectName)
    {
        return window.findChild<QAbstractButton *>(objectName);
    }

    SummaryAndPaperTypeControls *buttons = nullptr;
};

} // namespace zel::testing
