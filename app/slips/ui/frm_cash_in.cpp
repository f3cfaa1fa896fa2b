#include "frm_cash_in.h"

#include "shell/window_units.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace zel::slips {
namespace {

constexpr int rowHeight = 285;
constexpr int boxLeft = 2040;
constexpr int boxWidth = 1095;
constexpr int labelRight = 600 + 1335; // of the labels beside the boxes
constexpr int buttonWidth = 855;
constexpr int buttonHeight = 375;

struct Placed
{
    const char *objectName;
    const char *caption;
    int left;
    int top;
    int width;
};

constexpr Placed labels[] = {
    {"lblPleaseEnter", "Please Enter:", 360, 480, 1335},
    {"lblTeller", "Teller Number:", 600, 840, 1335},
    {"lblAccount", "Account Number: ", 600, 1200, 1335},
    {"lblAmount", "Amount:", 600, 1560, 1335},
};

// `shift` pixels further right than the layout says.
template <typename Widget> Widget *place(Widget *widget, const Placed &where, int height, int shift = 0)
{
    widget->setObjectName(where.objectName);
    widget->setGeometry(twipsToPixels(where.left) + shift, twipsToPixels(where.top),
                        twipsToPixels(where.width), twipsToPixels(height));
    return widget;
}

// Places the labels, each widened to its text where the machine's font is
// wider than the layout's, and returns how far the controls right of them
// must move so that the gap between them stays.
int placeLabels(QWidget *window)
{
    int overlap = 0;
    for (const Placed &where : labels) {
        QLabel *label = place(new QLabel(where.caption, window), where, rowHeight);
        label->resize(label->size().expandedTo(label->sizeHint()));
        const int right = label->x() + label->width();
        overlap = std::max(overlap, right - twipsToPixels(labelRight));
    }
    return overlap;
}

} // namespace

frmCashIn::frmCashIn(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmCashIn");
    setWindowTitle("Cash-In Ticket");
    setAttribute(Qt::WA_DeleteOnClose);

    const int shift = placeLabels(this);
    setFixedSize(twipsToPixels(4860) + shift, twipsToPixels(2925));
    txtTeller_ = place(new QLineEdit(this), {"txtTeller", "", boxLeft, 840, boxWidth}, rowHeight, shift);
    txtAccount_ = place(new QLineEdit(this), {"txtAccount", "", boxLeft, 1200, boxWidth}, rowHeight, shift);
    txtAmount_ = place(new QLineEdit(this), {"txtAmount", "", boxLeft, 1560, boxWidth}, rowHeight, shift);

    // "Clear" and "Cancel" are there to be seen; they have no action.
    place(new QPushButton("Clear", this), {"btnClear", "", 3720, 840, buttonWidth}, buttonHeight, shift);
    btnPrint_ =
        place(new QPushButton("Print", this), {"btnPrint", "", 3720, 1920, buttonWidth}, buttonHeight, shift);
    place(new QPushButton("Cancel", this), {"btnCancel", "", 2520, 2400, buttonWidth}, buttonHeight, shift);
    btnExit_ =
        place(new QPushButton("Exit", this), {"btnExit", "", 3720, 2400, buttonWidth}, buttonHeight, shift);
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    connect(btnPrint_, &QPushButton::clicked, this, &frmCashIn::printRequested);
    connect(btnExit_, &QPushButton::clicked, this, &QWidget::close);
}

CashInEntries frmCashIn::entries() const
{
    return {txtTeller_->text(), txtAccount_->text(), txtAmount_->text()};
}

} // namespace zel::slips
