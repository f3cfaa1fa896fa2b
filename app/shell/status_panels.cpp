/*
 * Builds five equal sunken label panels on the status bar and lets callers set or read them by
 * 1-based number. The bar owns the labels, so this object must not outlive it.
 */
#include "status_panels.h"

#include <QLabel>
#include <QStatusBar>

namespace zel {

StatusPanels::StatusPanels(QStatusBar &bar)
{
    bar.setObjectName("SB1");
    bar.setSizeGripEnabled(false);
    for (std::size_t index = 0; index < panels_.size(); ++index) {
        panels_[index] = new QLabel(&bar);
        // The panels are named "SB1_panel1" to "SB1_panel5", one above their index.
        panels_[index]->setObjectName(QString("SB1_panel%1").arg(index + 1));
        panels_[index]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[index]->setMinimumWidth(100);
        // A stretch factor of 1 on every panel shares the bar's width equally beyond each
        // 100-pixel minimum.
        bar.addPermanentWidget(panels_[index], 1);
    }
}

void StatusPanels::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= static_cast<int>(panels_.size()))
        panels_[panel - 1]->setText(text);
}

QString StatusPanels::panelText(int panel) const
{
    if (panel < 1 || panel > static_cast<int>(panels_.size()))
        return {};
    return panels_[panel - 1]->text();
}

void StatusPanels::setConnectionPanels(const std::string &panel1, const std::string &panel2)
{
    setPanelText(1, QString::fromStdString(panel1));
    setPanelText(2, QString::fromStdString(panel2));
}

} // namespace zel
