#include "frm_print_msg.h"

#include "form_center.h"
#include "window_heading.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace zel {
namespace {

// 3510 x 1830 twips at 15 twips per pixel.
constexpr int boxWidth = 234;
constexpr int boxHeight = 122;

} // namespace

FrmPrintMsg::FrmPrintMsg() : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName("FrmPrintMsg");
    setWindowTitle("Printing...");
    QLabel *label = windowHeading(this, "Printing Transaction...", 14.25);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    // Larger only where the machine's font makes the text wider than the
    // layout's font does.
    setFixedSize(sizeHint().expandedTo(QSize(boxWidth, boxHeight)));
}

void FrmPrintMsg::placeOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const FormPosition at =
        formCenter(area.width(), area.height(), frameGeometry().width(), frameGeometry().height());
    move(area.left() + static_cast<int>(std::lround(at.left)),
         area.top() + static_cast<int>(std::lround(at.top)));
}

} // namespace zel
