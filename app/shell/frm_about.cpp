/*
 * Builds the fixed-size about dialog in code: icon and title texts on top, two etched rules, then
 * the notices beside the OK and System Info buttons. The System Info button hands the registry
 * hives and command starter given at construction to the free StartSysInfo, so a caller can supply
 * its own. showAboutBox makes one on the stack over the current user's hives and runs it modally.
 */
#include "frm_about.h"

#include "program_version.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {
namespace {

constexpr const char *usageNotice =
    "This program shows what the Zel point-of-sale printers can do. It may be used to demonstrate and "
    "test Zel printers; its sample documents are examples and not for use in trade.";
constexpr const char *ownershipNotice = "Zel and the names of its printers belong to their maker. All rights "
                                        "reserved.";

// Each control gets an object name so that code can find it by name with findChild.
QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *control = new QLabel(text, parent);
    control->setObjectName(name);
    return control;
}

QFrame *etchedLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

frmAbout::frmAbout(const registry::Registry &hives, Prompter &prompter, CommandStarter start, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      hives_(hives), prompter_(prompter), start_(std::move(start))
{
    setObjectName("frmAbout");
    setWindowTitle(QString("About ") + programTitle);

    auto *picIcon = label(this, "picIcon", {});
    picIcon->setPixmap(QPixmap(programIcon));
    auto *lblTitle = label(this, "lblTitle", programTitle);
    // Starts from the label's own font so that only size and weight change.
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    auto *lblVersion = label(this, "lblVersion", QString::fromStdString("Version " + versionNumberText()));
    auto *lblDescription = label(this, "lblDescription", usageNotice);
    lblDescription->setWordWrap(true);
    auto *lblDisclaimer = label(this, "lblDisclaimer", ownershipNotice);
    lblDisclaimer->setWordWrap(true);

    auto *cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *cmdSysInfo = new QPushButton("&System Info...", this);
    cmdSysInfo->setObjectName("cmdSysInfo");
    // With auto-default off, focusing System Info does not make it the default, so Enter still
    // presses OK.
    cmdSysInfo->setAutoDefault(false);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addWidget(lblDescription);
    auto *top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(etchedLine(this));
    layout->addWidget(etchedLine(this));
    layout->addLayout(bottom);
    // A fixed width lets the word-wrapped notices wrap inside it, and SetFixedSize then fixes the
    // height at the layout's size hint.
    setFixedWidth(420);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmAbout::StartSysInfo()
{
    // The qualified name calls the free function rather than this member of the same name, which
    // would call itself.
    zel::StartSysInfo(hives_, start_, prompter_);
}

void showAboutBox(Prompter &prompter, QWidget *parent)
{
    frmAbout about(registry::Registry::forCurrentUser(), prompter, startDetached, parent);
    about.exec();
}

} // namespace zel
