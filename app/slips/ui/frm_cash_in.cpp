#include "frm_cash_in.h"

#include "shell/window_units.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zel::slips {
namespace {

constexpr int rowHeight = 285;
constexpr int boxWidth = 1095;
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

template <typename Widget> Widget *place(Widget *widget, const Placed &where, int height)
{
    widget->setObjectName(where.objectName);
    widget->setGeometry(twipsToPixels(where.left), twipsToPixels(where.top), twipsToPixels(where.width),
                        twipsToPixels(height));
    return widget;
}

} // namespace

frmCashIn::frmCashIn(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmCashIn");
    setWindowTitle("Cash-In Ticket");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(4860), twipsToPixels(2925));

    for (const Placed &label : labels)
        place(new QLabel(label.caption, this), label, rowHeight);
    txtTeller_ = place(new QLineEdit(this), {"txtTeller", "", 2040, 840, boxWidth}, rowHeight);
    txtAccount_ = place(new QLineEdit(this), {"txtAccount", "", 2040, 1200, boxWidth}, rowHeight);
    txtAmount_ = place(new QLineEdit(this), {"txtAmount", "", 2040, 1560, boxWidth}, rowHeight);

    // "Clear" and "Cancel" are there to be seen; they have no action.
    place(new QPushButton("Clear", this), {"btnClear", "", 3720, 840, buttonWidth}, buttonHeight);
    btnPrint_ =
        place(new QPushButton("Print", this), {"btnPrint", "", 3720, 1920, buttonWidth}, buttonHeight);
    place(new QPushButton("Cancel", this), {"btnCancel", "", 2520, 2400, buttonWidth}, buttonHeight);
    btnExit_ = place(new QPushButton("Exit", this), {"btnExit", "", 3720, 2400, buttonWidth}, buttonHeight);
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
