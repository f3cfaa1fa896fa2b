// Finding the receipt sample buttons on the main window.
#pragma once

#include "shell/demo_main.h"

#include <QPushButton>

namespace zel::testing {

inline QPushButton *receiptButton(DemoMain &window, const char *objectName)
{
    return window.findChild<QPushButton *>(objectName);
}

} // namespace zel::testing
