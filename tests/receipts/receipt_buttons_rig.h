// Finding the receipt sample buttons on the main window.
#pragma once

#include "shell/demo_main.h"

#include <QLayout>
#include <QPushButton>
#include <QTabWidget>

namespace zel::testing {

// Adds the sample buttons to the receipt tab where the window does not have
// them yet, as the tab's layout will, so the wiring can be tested now.
inline void ensureReceiptButtons(DemoMain &window)
{
    QWidget *page = window.tabs()->widget(2);
    for (const char *name : {"CmdRect", "CmdRectLogo", "CmdATM"}) {
        if (window.findChild<QPushButton *>(name))
            continue;
        auto *button = new QPushButton(name, page);
        button->setObjectName(name);
        if (page->layout())
            page->layout()->addWidget(button);
    }
}

inline QPushButton *receiptButton(DemoMain &window, const char *objectName)
{
    return window.findChild<QPushButton *>(objectName);
}

} // namespace zel::testing
