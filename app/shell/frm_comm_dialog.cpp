/*
 * Builds the comm-mode dialog. Four radio options, each tied to a CommMode, write the chosen mode
 * straight into the caller's iCommMode as they are checked. Two buttons open FrmComm on its serial
 * or Ethernet page over editing_.settings, and only settings that FrmComm confirms are saved back
 * through saveSerialPage or saveEthernetPage. Every way the dialog ends passes through done, which
 * tells the callback whether the mode is anything but SerialOnly.
 */
#include "frm_comm_dialog.h"

#include "frm_comm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zel {
namespace {

struct ModeOption
{
    const char *name;
    const char *caption; // blanks line the two words up under the column headings
    CommMode mode;
};

// Rows in display order. If the current mode equals none of the four, no option starts checked.
constexpr ModeOption modeOptions[] = {
    {"optRS232None", "           RS232                           N/A", CommMode::SerialOnly},
    {"optRS232Ether", "           RS232                        Ethernet", CommMode::SerialWithEthernet},
    {"optEtherEther", "          Ethernet                       Ethernet", CommMode::Ethernet},
    {"optUsbUsb", "             USB                             USB", CommMode::Usb},
};

QPushButton *button(const char *name, const char *caption, QWidget *parent)
{
    auto *pushButton = new QPushButton(caption, parent);
    pushButton->setObjectName(name);
    return pushButton;
}

} // namespace

frmCommDialog::frmCommDialog(CommMode &iCommMode, ConnectionEditing &editing,
                             std::function<void(bool)> setScanButtonEnabled, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), iCommMode_(iCommMode),
      editing_(editing), setScanButtonEnabled_(std::move(setScanButtonEnabled))
{
    setObjectName("frmCommDialog");
    setWindowTitle("Select Communications Mode");
    auto *layout = new QVBoxLayout(this);

    auto *frame1 = new QGroupBox("Comm Mode", this);
    frame1->setObjectName("Frame1");
    auto *modes = new QVBoxLayout(frame1);
    auto *headings = new QHBoxLayout;
    headings->addStretch();
    headings->addWidget(new QLabel("Commands", frame1));
    headings->addStretch();
    headings->addWidget(new QLabel("Images", frame1));
    headings->addStretch();
    modes->addLayout(headings);
    for (const ModeOption &option : modeOptions) {
        auto *radio = new QRadioButton(option.caption, frame1);
        radio->setObjectName(option.name);
        // The start state is set before the toggled connection exists, so it writes nothing back
        // to iCommMode_.
        radio->setChecked(iCommMode_ == option.mode);
        const CommMode mode = option.mode;
        // The checked option is the mode, however it came to be checked: a
        // click, the keyboard, assistive technology or the program.
        connect(radio, &QRadioButton::toggled, this, [this, mode](bool checked) {
            // The radios share frame1 and are auto-exclusive, so a switch emits toggled(false) on
            // the old option and toggled(true) on the new one; only the new one writes.
            if (checked)
                iCommMode_ = mode;
        });
        modes->addWidget(radio);
    }
    layout->addWidget(frame1);

    auto *frame2 = new QGroupBox("Settings", this);
    frame2->setObjectName("Frame2");
    auto *settings = new QHBoxLayout(frame2);
    QPushButton *rs232 = button("cmdSetRS232", "RS232", frame2);
    QPushButton *ethernet = button("cmdSetEther", "Ethernet", frame2);
    settings->addWidget(rs232);
    settings->addWidget(ethernet);
    layout->addWidget(frame2);
    connect(rs232, &QPushButton::clicked, this, [this] { openSettings(true); });
    connect(ethernet, &QPushButton::clicked, this, [this] { openSettings(false); });

    QPushButton *ok = button("OKButton", "OK", this);
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// For example, Usb passes true and SerialOnly passes false; an empty callback is skipped.
void frmCommDialog::done(int result)
{
    // There is no way to back out: Escape and the window's close end the
    // dialog as OK does.
    if (setScanButtonEnabled_)
        setScanButtonEnabled_(iCommMode_ != CommMode::SerialOnly);
    QDialog::done(result);
}

void frmCommDialog::openSettings(bool bSerialPage)
{
    // Runs modally. FrmComm keeps its own copy of the settings, so editing_ changes only through
    // the save calls below.
    FrmComm settings(editing_.settings, bSerialPage, editing_.prompter, this);
    settings.exec();
    // No confirmed settings, such as after Cancel or failed checks, means nothing is saved.
    if (!settings.confirmed())
        return;
    if (bSerialPage)
        saveSerialPage(editing_, *settings.confirmed());
    else
        saveEthernetPage(editing_, *settings.confirmed());
}

} // namespace zel
