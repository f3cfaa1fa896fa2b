/*
 * Shows a MICR line in a non-modal window with one text box and an OK button that closes it.
 * MicrWindow builds that window on first use and reuses it while window_ still holds it.
 */
#include "frm_micr_form.h"

#include "link/codepage.h"
#include "shell/window_units.h"

#include <QLineEdit>
#include <QPushButton>

namespace zel::slips {

frmMICRForm::frmMICRForm(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmMICRForm");
    setWindowTitle("MICR Read");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(twipsToPixels(4200), twipsToPixels(8655), twipsToPixels(8280), twipsToPixels(2085));

    MICRText_ = new QLineEdit(this);
    MICRText_->setObjectName("MICRText");
    MICRText_->setGeometry(twipsToPixels(360), twipsToPixels(720), twipsToPixels(7095), twipsToPixels(375));

    MICRreadCommand1_ = new QPushButton("OK", this);
    MICRreadCommand1_->setObjectName("MICRreadCommand1");
    MICRreadCommand1_->setGeometry(twipsToPixels(6600), twipsToPixels(1440), twipsToPixels(1575),
                                   twipsToPixels(495));
    connect(MICRreadCommand1_, &QPushButton::clicked, this, &QWidget::close);
}

void frmMICRForm::setLine(const Bytes &line)
{
    MICRText_->setText(textFromBytes(line));
}

MicrWindow::~MicrWindow()
{
    // Deletes the window if window_ still holds one; a null pointer makes the delete do nothing.
    delete window_.data();
}

void MicrWindow::showMicrLine(const Bytes &line)
{
    if (!window_)
        window_ = new frmMICRForm(parent_);
    window_->setLine(line);
    // Calling show and then raise brings an already open window back to the front with the new
    // line.
    window_->show();
    window_->raise();
}

} // namespace zel::slips
