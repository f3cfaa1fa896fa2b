#include "frm_micr_form.h"

#include "link/codepage.h"

#include <QLineEdit>
#include <QPushButton>

namespace zel::slips {
namespace {

// Positions and sizes in twips at 15 twips a pixel.
constexpr int pixels(int twips)
{
    return twips / 15;
}

} // namespace

frmMICRForm::frmMICRForm(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmMICRForm");
    setWindowTitle("MICR Read");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(pixels(4200), pixels(8655), pixels(8280), pixels(2085));

    MICRText_ = new QLineEdit(this);
    MICRText_->setObjectName("MICRText");
    MICRText_->setGeometry(pixels(360), pixels(720), pixels(7095), pixels(375));

    MICRreadCommand1_ = new QPushButton("OK", this);
    MICRreadCommand1_->setObjectName("MICRreadCommand1");
    MICRreadCommand1_->setGeometry(pixels(6600), pixels(1440), pixels(1575), pixels(495));
    connect(MICRreadCommand1_, &QPushButton::clicked, this, &QWidget::close);
}

void frmMICRForm::setLine(const Bytes &line)
{
    MICRText_->setText(textFromBytes(line));
}

MicrWindow::~MicrWindow()
{
    delete window_.data();
}

void MicrWindow::showMicrLine(const Bytes &line)
{
    if (!window_)
        window_ = new frmMICRForm(parent_);
    window_->setLine(line);
    window_->show();
    window_->raise();
}

} // namespace zel::slips
