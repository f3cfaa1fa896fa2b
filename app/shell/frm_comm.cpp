/*
 * Communications dialog that shows either the serial or the Ethernet page, chosen at construction;
 * both pages are built but only one is visible. The visible page is filled from the current
 * settings through the comm_pages text helpers, and OK reads it back into a copy of those settings
 * kept in confirmed_ before accepting. Serial entries are checked first, and an invalid one shows
 * a box and keeps the dialog open; Ethernet texts are taken as typed.
 */
#include "frm_comm.h"

#include "comm_pages.h"
#include "link/prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {
namespace {

QComboBox *editableCombo(const char *name, const std::vector<std::string> &entries, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    // Editable so any value can be typed; NoInsert keeps typed text out of the list, so
    // currentText carries it without adding entries.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string &entry : entries)
        combo->addItem(QString::fromStdString(entry));
    return combo;
}

QLineEdit *textBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

std::string textOf(const QComboBox *combo)
{
    return combo->currentText().toStdString();
}

std::string textOf(const QLineEdit *box)
{
    return box->text().toStdString();
}

} // namespace

FrmComm::FrmComm(const ConnectionSettings &current, bool bSerialPage, Prompter &prompter, QWidget *parent)
    : QDialog(parent), current_(current), bSerialPage_(bSerialPage), prompter_(prompter)
{
    setObjectName("FrmComm");
    setWindowTitle("Communications");
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(
        "These settings MUST match printer settings.  (See printer diagnostics form for printer settings)",
        this);
    note->setObjectName("Label1");
    note->setWordWrap(true);
    layout->addWidget(note);

    QWidget *serial = buildSerialPage();
    QWidget *ethernet = buildEthernetPage();
    layout->addWidget(serial);
    layout->addWidget(ethernet);
    // Only the page chosen by bSerialPage_ is shown; the other stays built, so every member
    // pointer is valid whichever page is used.
    serial->setVisible(bSerialPage_);
    ethernet->setVisible(!bSerialPage_);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("CmdOK");
    ok->setDefault(true);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CmdCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &FrmComm::CmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects as well

    // Loading runs after both pages exist, because each load writes into widgets that the builders
    // create.
    if (bSerialPage_)
        loadSerialPage();
    else
        loadEthernetPage();
}

QWidget *FrmComm::buildSerialPage()
{
    auto *page = new QWidget(this);
    page->setObjectName("serialPage");
    auto *grid = new QGridLayout(page);
    ComboPort = editableCombo("ComboPort", comboPortEntries(), page);
    ComboBaud = editableCombo("ComboBaud", comboBaudEntries(), page);
    ComboBits = editableCombo("ComboBits", comboBitsEntries(), page);
    ComboParity = editableCombo("ComboParity", comboParityEntries(), page);
    ComboStopBits = editableCombo("ComboStopBits", comboStopBitsEntries(), page);
    ComboHandShake = editableCombo("ComboHandShake", comboHandShakeEntries(), page);
    const std::pair<const char *, QComboBox *> rows[] = {
        {"Comm Port:", ComboPort}, {"Speed:", ComboBaud},    {"Data:", ComboBits},
        {"Parity:", ComboParity},  {"Stop:", ComboStopBits}, {"HandShaking:", ComboHandShake},
    };
    int row = 0;
    // One row per setting: the caption in column 0 and its combo in column 1, in the order of the
    // rows array.
    for (const auto &[caption, combo] : rows) {
        grid->addWidget(new QLabel(caption, page), row, 0);
        grid->addWidget(combo, row, 1);
        ++row;
    }
    return page;
}

QWidget *FrmComm::buildEthernetPage()
{
    auto *page = new QWidget(this);
    page->setObjectName("ethernetPage");
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel("IP Address", page), 0, 0);
    // Four boxes, one for each part of the address, named tbIPA1 to tbIPA4 but held at indices 0
    // to 3.
    for (int part = 0; part < 4; ++part) {
        tbIPA[part] = textBox(QString("tbIPA%1").arg(part + 1), page);
        tbIPA[part]->setMaximumWidth(48);
        grid->addWidget(tbIPA[part], 0, part + 1);
    }
    grid->addWidget(new QLabel("TCPIP Port", page), 1, 0);
    tbPort = textBox("tbPort", page);
    // Only the first text; loadEthernetPage replaces it with texts.port when the Ethernet page is
    // used.
    tbPort->setText("9001");
    grid->addWidget(tbPort, 1, 1, 1, 2);
    return page;
}

void FrmComm::loadSerialPage()
{
    const SerialPageTexts texts = serialPageTexts(current_);
    const std::pair<QComboBox *, const std::string &> boxes[] = {
        {ComboBaud, texts.baud},     {ComboPort, texts.port},         {ComboBits, texts.dataBits},
        {ComboParity, texts.parity}, {ComboStopBits, texts.stopBits}, {ComboHandShake, texts.handshake},
    };
    for (const auto &[combo, text] : boxes)
        combo->setCurrentText(QString::fromStdString(text));
}

void FrmComm::loadEthernetPage()
{
    // The boxes' present texts are passed to ethernetPageTexts as the previous parts, together
    // with the current settings.
    std::array<std::string, 4> previous;
    for (std::size_t part = 0; part < 4; ++part)
        previous[part] = textOf(tbIPA[part]);
    const EthernetPageTexts texts = ethernetPageTexts(current_, previous);
    for (std::size_t part = 0; part < 4; ++part)
        tbIPA[part]->setText(QString::fromStdString(texts.addressParts[part]));
    tbPort->setText(QString::fromStdString(texts.port));
}

void FrmComm::CmdOK_Click()
{
    // The Ethernet page is not checked here; whatever withEthernetPage makes of the typed texts
    // becomes confirmed_.
    if (!bSerialPage_) {
        EthernetPageTexts texts;
        for (std::size_t part = 0; part < 4; ++part)
            texts.addressParts[part] = textOf(tbIPA[part]);
        texts.port = textOf(tbPort);
        confirmed_ = withEthernetPage(current_, texts);
        accept();
        return;
    }
    // Aggregate initialisation fills the members of SerialPageTexts by position, so these six
    // reads must stay in its member order.
    const SerialPageTexts texts{textOf(ComboPort),   textOf(ComboBaud),     textOf(ComboBits),
                                textOf(ComboParity), textOf(ComboStopBits), textOf(ComboHandShake)};
    // The first invalid field stops the save: its two message lines are shown in one box and the
    // dialog stays open, so confirmed_ keeps its earlier value.
    if (const auto failure = firstInvalidSerialText(texts)) {
        prompter_.show({std::string(failure->firstLine) + "\n" + std::string(failure->secondLine), "Error",
                        MessageIcon::Exclamation, MessageButtons::Ok});
        return;
    }
    confirmed_ = withSerialPage(current_, texts);
    accept();
}

} // namespace zel
