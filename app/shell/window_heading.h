// The heading of the small message windows ("Printing...", "Downloading..."):
// bold Times New Roman in dark cyan, centred.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace zel {

// A label named "Label1" holding `text` in `pointSize` points.
QLabel *windowHeading(QWidget *parent, const QString &text, double pointSize);

} // namespace zel
