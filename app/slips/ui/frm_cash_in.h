// The small window in which the operator types a teller number, an account
// number and an amount, and prints cash-in tickets with them.
#pragma once

#include "slips/cash_in_ticket.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zel::slips {

class frmCashIn : public QDialog
{
    Q_OBJECT
public:
    explicit frmCashIn(QWidget *parent = nullptr);

    CashInEntries entries() const;

    QLineEdit *txtTeller() const { return txtTeller_; }
    QLineEdit *txtAccount() const { return txtAccount_; }
    QLineEdit *txtAmount() const { return txtAmount_; }
    QPushButton *btnPrint() const { return btnPrint_; }
    QPushButton *btnExit() const { return btnExit_; }

signals:
    // "Print" was clicked; the window stays open for the next ticket.
    void printRequested();

private:
    QLineEdit *txtTeller_ = nullptr;
    QLineEdit *txtAccount_ = nullptr;
    QLineEdit *txtAmount_ = nullptr;
    QPushButton *btnPrint_ = nullptr;
    QPushButton *btnExit_ = nullptr;
};

} // namespace zel::slips
