/*
 * Tests the connection settings dialog FrmComm and the mode dialog frmCommDialog: the values each
 * page shows, one error box per bad serial field, how each mode turns the scan flag on or off, and
 * what OK or Cancel writes to the settings store, the ConnectionSettings and the two panel texts.
 * Each test gets a fresh settings store inside its own temporary config folder. A FrmComm opened
 * from the mode dialog runs its own modal loop, so it is driven by a polling timer that is set up
 * before the click that opens it.
 */
#include "link/prompter.h"
#include "shell/frm_comm.h"
#include "shell/frm_comm_dialog.h"
#include "shell/settings_store.h"
#include "temporary_config_home.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using zel::CommMode;
using zel::SettingKey;

// Records every message it is asked to show and always answers Ok, so no real box stops a test.
class RecordingPrompter final : public zel::Prompter
{
public:
    zel::MessageAnswer show(const zel::Message &message) override
    {
        shown.push_back(message);
        return zel::MessageAnswer::Ok;
    }
    std::vector<zel::Message> shown;
};

// A child that is missing is reported as a failure naming it, and null is returned.
template <typename Widget> Widget *child(QWidget *parent, const char *name)
{
    auto *widget = parent->findChild<Widget *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void click(QWidget *parent, const char *name)
{
    child<QAbstractButton>(parent, name)->click();
}

// Runs `step` on the modal dialog named `name` as soon as it is shown.
void whenModalShows(const char *name, std::function<void(QWidget *)> step)
{
    // Polls every millisecond. The click that opens the dialog does not return until the dialog
    // closes, so only a timer firing inside the dialog's modal loop can act on it.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name) {
            poll->stop();
            // deleteLater rather than delete, because this code runs inside the timer's own
            // timeout signal.
            poll->deleteLater();
            step(modal);
        }
    });
    poll->start(1);
}

class CommDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created in SetUp, after configHome already points XDG_CONFIG_HOME at the temporary
        // folder, so both reading and writing happen there.
        store = std::make_unique<zel::SettingsStore>(zel::applicationNameFor("K360"));
        settings = store->readAtStartUp();
    }

    QByteArray iniBytes() const
    {
        QFile file(store->filePath());
        // Empty when the file cannot be opened, for example before anything has been written, so a
        // before-and-after comparison still works.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    zel::ConnectionEditing editing()
    {
        // Records the two panel texts that an accepted change reports.
        return {settings, *store, prompter, [this](const std::string &one, const std::string &two) {
                    panels = {one, two};
                }};
    }

    // Declared first, so it is destroyed last, after the store, and the environment is restored
    // only once the store is gone.
    zel::testing::TemporaryConfigHome configHome;
    std::unique_ptr<zel::SettingsStore> store;
    zel::ConnectionSettings settings;
    RecordingPrompter prompter;
    // Stays as two empty strings unless a change is accepted.
    std::array<std::string, 2> panels;
};

TEST_F(CommDialogTest, SerialPageShowsItsControlsAndTheCurrentValues)
{
    settings.lCommPort = 12;
    // true opens the serial page; false opens the Ethernet page, as in the Ethernet test.
    zel::FrmComm dialog(settings, true, prompter);
    EXPECT_EQ(dialog.windowTitle(), "Communications");
    EXPECT_EQ(child<QComboBox>(&dialog, "ComboPort")->currentText(), "Com 12");
    EXPECT_EQ(child<QComboBox>(&dialog, "ComboBaud")->currentText(), "115200");
    EXPECT_EQ(child<QComboBox>(&dialog, "ComboParity")->currentText(), "None");
    EXPECT_EQ(child<QComboBox>(&dialog, "ComboHandShake")->currentText(), "DTR/DSR (Hardware)");
    EXPECT_TRUE(child<QPushButton>(&dialog, "CmdOK")->isDefault());
    EXPECT_FALSE(child<QWidget>(&dialog, "serialPage")->isHidden());
    EXPECT_TRUE(child<QWidget>(&dialog, "ethernetPage")->isHidden());
}

TEST_F(CommDialogTest, EachBadSerialFieldGivesItsOwnBoxAndTheDialogStaysOpen)
{
    struct Case
    {
        const char *combo;
        const char *typed;
        const char *text;
    };
    const Case cases[] = {
        {"ComboHandShake", "RTS/CTS",
         "Not an available HandShake setting\nPlease choose a setting from the list"},
        {"ComboBaud", "300", "Not an available Baud Rate\nPlease choose a Baud Rate from the list"},
        {"ComboBits", "3", "Not an available Data Bit choice\nPlease choose from the list"},
        {"ComboParity", "Mark", "Not an available Parity setting\nPlease choose a setting from the list"},
        {"ComboPort", "Com 16", "Not an available Serial Port\nPlease choose a Port from the list"},
        {"ComboStopBits", "1.25",
         "Not an available Stop Bits setting\nPlease choose a setting from the list"},
    };
    // A fresh dialog for each case, so exactly one field is bad at a time.
    for (const Case &c : cases) {
        prompter.shown.clear();
        zel::FrmComm dialog(settings, true, prompter);
        dialog.show();
        child<QComboBox>(&dialog, c.combo)->setCurrentText(c.typed);
        click(&dialog, "CmdOK");
        // One box per bad field, with that field's own text.
        ASSERT_EQ(prompter.shown.size(), 1u) << c.combo;
        EXPECT_EQ(prompter.shown[0],
                  (zel::Message{c.text, "Error", zel::MessageIcon::Exclamation, zel::MessageButtons::Ok}));
        EXPECT_TRUE(dialog.isVisible()) << c.combo;
        EXPECT_FALSE(dialog.confirmed()) << c.combo;
    }
}

TEST_F(CommDialogTest, EthernetPageSplitsTheAddressAndShowsThePortWithABlank)
{
    settings.sIPAddress = "10.1.2.3";
    zel::FrmComm dialog(settings, false, prompter);
    EXPECT_TRUE(child<QWidget>(&dialog, "serialPage")->isHidden());
    const char *boxes[] = {"tbIPA1", "tbIPA2", "tbIPA3", "tbIPA4"};
    const char *parts[] = {"10", "1", "2", "3"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(child<QLineEdit>(&dialog, boxes[i])->text(), parts[i]);
    // The port read at start-up is shown with a leading blank, yet OK still reads it back as 9001.
    EXPECT_EQ(child<QLineEdit>(&dialog, "tbPort")->text(), " 9001");
    dialog.show();
    click(&dialog, "CmdOK");
    ASSERT_TRUE(dialog.confirmed());
    EXPECT_EQ(dialog.confirmed()->lTcpPort, 9001);
    EXPECT_EQ(dialog.confirmed()->sIPAddress, "10.1.2.3");
}

TEST_F(CommDialogTest, ModeDialogSelectsTheCurrentModeAndChangesItOnClick)
{
    CommMode mode = CommMode::Ethernet;
    std::vector<bool> scanEnabled;
    zel::ConnectionEditing edits = editing();
    // The callback gets the scan flag when the dialog closes.
    zel::frmCommDialog dialog(mode, edits, [&](bool enabled) { scanEnabled.push_back(enabled); });
    EXPECT_EQ(dialog.windowTitle(), "Select Communications Mode");
    EXPECT_TRUE(child<QRadioButton>(&dialog, "optEtherEther")->isChecked());
    dialog.show();
    click(&dialog, "optUsbUsb");
    EXPECT_EQ(mode, CommMode::Usb) << "the mode changes on the click, before OK";
    // Serial only, so scanning is turned off.
    click(&dialog, "optRS232None");
    click(&dialog, "OKButton");
    EXPECT_EQ(scanEnabled, std::vector<bool>{false});

    struct Case
    {
        CommMode mode;
        bool scan;
    };
    for (const Case c : {Case{CommMode::SerialOnly, false}, Case{CommMode::SerialWithEthernet, true},
                         Case{CommMode::Ethernet, true}, Case{CommMode::Usb, true}}) {
        mode = c.mode;
        scanEnabled.clear();
        // Each case builds a new dialog on the same mode variable and editing.
        zel::frmCommDialog again(mode, edits, [&](bool enabled) { scanEnabled.push_back(enabled); });
        again.show();
        // SerialOnly gives false; every other mode gives true.
        again.reject(); // Escape or the window's close: the same as OK
        EXPECT_EQ(scanEnabled, std::vector<bool>{c.scan});
    }
}

TEST_F(CommDialogTest, ModeDialogTakesTheModeOfTheCheckedOptionHoweverItWasChecked)
{
    CommMode mode = CommMode::SerialOnly;
    zel::ConnectionEditing edits = editing();
    zel::frmCommDialog dialog(mode, edits, {});
    dialog.show();

    // Assistive technology toggles the option without a click.
    QAccessibleInterface *option =
        QAccessible::queryAccessibleInterface(child<QRadioButton>(&dialog, "optRS232Ether"));
    ASSERT_NE(option, nullptr);
    ASSERT_NE(option->actionInterface(), nullptr);
    // Toggled without any click, so the mode must follow the checked state itself.
    option->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(child<QRadioButton>(&dialog, "optRS232Ether")->isChecked());
    EXPECT_EQ(mode, CommMode::SerialWithEthernet);

    // The program checks one.
    child<QRadioButton>(&dialog, "optEtherEther")->setChecked(true);
    EXPECT_EQ(mode, CommMode::Ethernet);
}

TEST_F(CommDialogTest, ValidSerialOkWritesTheStoreVariablesAndPanels)
{
    CommMode mode = CommMode::SerialOnly;
    zel::ConnectionEditing edits = editing();
    zel::frmCommDialog dialog(mode, edits, {});
    dialog.show();
    // Set up before the click, because the click blocks inside FrmComm's modal loop until this
    // step presses OK.
    whenModalShows("FrmComm", [](QWidget *frm) {
        child<QComboBox>(frm, "ComboPort")->setCurrentText("Com 12");
        // Index 3, whose stored result below is 9600.
        child<QComboBox>(frm, "ComboBaud")->setCurrentIndex(3);
        child<QComboBox>(frm, "ComboHandShake")->setCurrentText("XON/XOFF (Software)");
        child<QComboBox>(frm, "ComboParity")->setCurrentText("Odd");
        child<QComboBox>(frm, "ComboStopBits")->setCurrentText("2");
        child<QComboBox>(frm, "ComboBits")->setCurrentText("7");
        click(frm, "CmdOK");
    });
    click(&dialog, "cmdSetRS232");

    // The stored texts are not the shown ones: the handshake drops its "(Software)" part and the
    // port keeps only its number.
    const std::pair<SettingKey, const char *> stored[] = {
        {SettingKey::HandShaking, "XON/XOFF"}, {SettingKey::BaudRate, "9600"}, {SettingKey::CommPort, "12"},
        {SettingKey::DataBits, "7"},           {SettingKey::Parity, "Odd"},    {SettingKey::StopBits, "2"},
    };
    for (const auto &[key, text] : stored)
        EXPECT_EQ(store->storedText(key), text) << zel::keyName(key);
    EXPECT_EQ(settings.lCommPort, 12);
    EXPECT_EQ(settings.lBaudRate, 9600);
    EXPECT_EQ(settings.lHandshake, 2);
    // Parity is kept as the lower-case first letter of the shown name.
    EXPECT_EQ(settings.sParity, "o");
    EXPECT_EQ(settings.dStopBits, 2.0);
    EXPECT_EQ(settings.lDataBits, 7);
    // The serial panel shows the port as "COM" in capitals, followed by the baud rate.
    EXPECT_EQ(panels, (std::array<std::string, 2>{"COM 12", "9600"}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CommDialogTest, EthernetOkWritesAddressAndPort)
{
    CommMode mode = CommMode::Ethernet;
    zel::ConnectionEditing edits = editing();
    zel::frmCommDialog dialog(mode, edits, {});
    dialog.show();
    whenModalShows("FrmComm", [](QWidget *frm) {
        child<QLineEdit>(frm, "tbIPA1")->setText("192");
        child<QLineEdit>(frm, "tbIPA2")->setText("0");
        child<QLineEdit>(frm, "tbIPA3")->setText("2");
        child<QLineEdit>(frm, "tbIPA4")->setText("7");
        child<QLineEdit>(frm, "tbPort")->setText("9100");
        click(frm, "CmdOK");
    });
    click(&dialog, "cmdSetEther");
    // The four boxes are joined with dots.
    EXPECT_EQ(store->storedText(SettingKey::IPAddress), "192.0.2.7");
    EXPECT_EQ(store->storedText(SettingKey::Port), "9100");
    EXPECT_EQ(settings.sIPAddress, "192.0.2.7");
    EXPECT_EQ(settings.lTcpPort, 9100);
    EXPECT_EQ(panels, (std::array<std::string, 2>{"192.0.2.7", "9100"}));
}

TEST_F(CommDialogTest, CancelOrABadFieldWritesNothing)
{
    // Snapshots of the file and the settings that all three cancelled or refused edits must leave
    // unchanged.
    const QByteArray before = iniBytes();
    const zel::ConnectionSettings settingsBefore = settings;
    CommMode mode = CommMode::SerialOnly;
    zel::ConnectionEditing edits = editing();
    zel::frmCommDialog dialog(mode, edits, {});
    dialog.show();

    whenModalShows("FrmComm", [](QWidget *frm) {
        child<QComboBox>(frm, "ComboPort")->setCurrentText("Com 3");
        click(frm, "CmdCancel");
    });
    click(&dialog, "cmdSetRS232");

    whenModalShows("FrmComm", [](QWidget *frm) {
        child<QComboBox>(frm, "ComboBaud")->setCurrentText("9600");
        child<QComboBox>(frm, "ComboStopBits")->setCurrentText("3");
        // A stop-bits value of 3 is refused, and its box is the only message the test expects
        // below.
        click(frm, "CmdOK"); // refused: the dialog stays open
        click(frm, "CmdCancel");
    });
    click(&dialog, "cmdSetRS232");

    whenModalShows("FrmComm", [](QWidget *frm) {
        child<QLineEdit>(frm, "tbPort")->setText("9100");
        click(frm, "CmdCancel");
    });
    click(&dialog, "cmdSetEther");

    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(settings.lCommPort, settingsBefore.lCommPort);
    EXPECT_EQ(settings.lBaudRate, settingsBefore.lBaudRate);
    EXPECT_EQ(settings.lTcpPort, settingsBefore.lTcpPort);
    // The panel callback never ran, because no change was accepted.
    EXPECT_EQ(panels, (std::array<std::string, 2>{}));
    // The cancels show no box; only the refused OK did.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "Not an available Stop Bits setting\nPlease choose a setting from the list");
}

} // namespace
