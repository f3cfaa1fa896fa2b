// The scan window on a printer link, for the scan tests.
#pragma once

#include "imaging/ui/fserver.h"

#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

namespace zel::imaging::testing {

inline QStringList statusLines(const fServer &window)
{
    QStringList lines;
    auto *list = window.findChild<QListWidget *>("lstEvents");
    for (int i = 0; list && i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

inline QPushButton *windowButton(const fServer &window, const char *name)
{
    auto *found = window.findChild<QPushButton *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace zel::imaging::testing
