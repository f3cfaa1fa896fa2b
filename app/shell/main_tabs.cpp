#include "main_tabs.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zel {
namespace {

constexpr const char *tabCaptions[] = {
    "  Setup  ",       "Slip/MICR Functions", "Receipt / Self Running ",
    "Travio Special!", "Two-Color Receipts",  "Slip And Micr Functions",
    "Emblix",
};

template <typename Widget> Widget *addControl(QWidget *page, const char *name, const char *caption)
{
    auto *widget = new Widget(caption, page);
    widget->setObjectName(name);
    page->layout()->addWidget(widget);
    return widget;
}

} // namespace

void buildTabPages(QTabWidget *SSTab1)
{
    QWidget *pages[std::size(tabCaptions)];
    for (std::size_t index = 0; index < std::size(tabCaptions); ++index) {
        pages[index] = new QWidget(SSTab1);
        pages[index]->setObjectName(QString("tab%1").arg(index));
        auto *layout = new QVBoxLayout(pages[index]);
        layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        SSTab1->addTab(pages[index], tabCaptions[index]);
    }
    addControl<QPushButton>(pages[0], "cmdExit", "Exit");
    addControl<QPushButton>(pages[0], "CmdComm", "Comm Setup");
    addControl<QLabel>(pages[5], "Label2", "MICR");
    addControl<QPushButton>(pages[5], "cmdScanDisplayImage", "Scan/display ");
}

} // namespace zel
