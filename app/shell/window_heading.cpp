#include "window_heading.h"

#include <QLabel>

namespace zel {

QLabel *windowHeading(QWidget *parent, const QString &text, double pointSize)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName("Label1");
    label->setAlignment(Qt::AlignCenter);
    QFont font("Times New Roman");
    font.setPointSizeF(pointSize);
    font.setBold(true);
    label->setFont(font);
    // The colour is kept as blue-green-red &H00404000&, a dark cyan.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x40, 0x40));
    label->setPalette(palette);
    return label;
}

} // namespace zel
