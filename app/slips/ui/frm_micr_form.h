// The small window that shows the MICR line of the last read, and the holder
// that makes it on first use and shows it again for every read.
#pragma once

#include "slips/micr_read.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace zel::slips {

class frmMICRForm : public QDialog
{
    Q_OBJECT
public:
    explicit frmMICRForm(QWidget *parent = nullptr);

    void setLine(const Bytes &line);
    QLineEdit *MICRText() const { return MICRText_; }
    QPushButton *MICRreadCommand1() const { return MICRreadCommand1_; }

private:
    QLineEdit *MICRText_ = nullptr;
    QPushButton *MICRreadCommand1_ = nullptr;
};

// One window for the whole run: made on first use, modeless, unloaded by its
// "OK"; a later read while it is open replaces the text.
class MicrWindow final : public MicrLineDisplay
{
public:
    explicit MicrWindow(QWidget *parent = nullptr) : parent_(parent) {}
    ~MicrWindow() override;

    void showMicrLine(const Bytes &line) override;
    frmMICRForm *window() const { return window_; }

private:
    QWidget *parent_;
    QPointer<frmMICRForm> window_;
};

} // namespace zel::slips
