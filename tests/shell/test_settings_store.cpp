/*
 * Tests SettingsStore, which keeps eight connection keys in the [Communications] section of an ini
 * file under a per-test configuration folder. readAtStartUp fills ConnectionSettings, writes
 * defaults back for missing or empty keys, and uses zero or empty load values for unrecognised
 * texts while leaving them stored as they are. save writes only the keys it is given and reports
 * whether it could, and storedText reads a key's raw stored text. Tests seed the file directly and
 * open a fresh store to see what was persisted.
 */
#include "shell/settings_store.h"
#include "temporary_config_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using zel::SettingKey;

// Every test gets its own configuration folder.
class SettingsStoreTest : public ::testing::Test
{
protected:
    // The file that the application name "Zel\\Demos\\K360Demo" maps to.
    QString iniPath() const { return configHome.path() + "/Zel/Demos/K360Demo.ini"; }

    // Creates the folder and writes the section header plus the given lines. WriteOnly truncates
    // any earlier file.
    void seed(const QByteArray &lines)
    {
        QDir().mkpath(configHome.path() + "/Zel/Demos");
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Communications]\n" + lines);
    }

    zel::testing::TemporaryConfigHome configHome;
};

TEST_F(SettingsStoreTest, StartModelNameMapsToAnIniFileUnderTheConfigurationFolder)
{
    // Backslashes become folders and ".ini" is appended. Traced: in "Zel\\..\\..\\x/y" the ".."
    // parts are dropped and the slash inside the last part becomes an underscore, giving
    // Zel/x_y.ini under the configuration folder.
    EXPECT_EQ(zel::applicationNameFor("K360"), "Zel\\Demos\\K360Demo");
    EXPECT_EQ(zel::settingsFilePath("Zel\\Demos\\K360Demo"), iniPath());
    EXPECT_EQ(zel::settingsFilePath("Zel\\..\\..\\x/y"), configHome.path() + "/Zel/x_y.ini");
}

// With no file, every key's default is written back. The stored texts are not the page entries:
// "DTR/DSR" rather than "DTR/DSR (Hardware)", and "1" rather than "Com 1". The values read are
// handshake 1 and parity "n".
TEST_F(SettingsStoreTest, EmptyStoreGetsTheEightDefaultTextsWrittenBack)
{
    zel::SettingsStore store(zel::applicationNameFor("K360"));
    const zel::ConnectionSettings settings = store.readAtStartUp();

    const std::pair<SettingKey, const char *> expected[] = {
        {SettingKey::HandShaking, "DTR/DSR"}, {SettingKey::BaudRate, "115200"}, {SettingKey::CommPort, "1"},
        {SettingKey::DataBits, "8"},          {SettingKey::Parity, "None"},     {SettingKey::StopBits, "1"},
        {SettingKey::IPAddress, "127.0.0.1"}, {SettingKey::Port, "9001"},
    };
    // A second store proves the defaults reached the file rather than only memory.
    zel::SettingsStore reopened(zel::applicationNameFor("K360"));
    for (const auto &[key, text] : expected)
        EXPECT_EQ(reopened.storedText(key), text) << zel::keyName(key);

    EXPECT_EQ(settings.lHandshake, 1);
    EXPECT_EQ(settings.lBaudRate, 115200);
    EXPECT_EQ(settings.lCommPort, 1);
    EXPECT_EQ(settings.lDataBits, 8);
    EXPECT_EQ(settings.sParity, "n");
    EXPECT_EQ(settings.dStopBits, 1.0);
    EXPECT_EQ(settings.sIPAddress, "127.0.0.1");
    EXPECT_EQ(settings.lTcpPort, 9001);
}

// One stored line, and what start-up makes of it. Unrecognised texts read
// as a freshly loaded program's values and are left in the store as they are.
struct StoredCase
{
    const char *line;
    SettingKey key;
    std::int32_t number; // the 32-bit value, or the stop bits times 10
    const char *text;    // parity letter or address
};

// Traced rules: most keys need an exact text, so "dtr/dsr", "012", "Com 3", 16 and 300 all read as
// 0, and "none" reads as an empty parity. Port is looser: leading digits count ("9001abc" and
// "1,2" give 9001 and 1), a leading blank inside quotes is allowed, and "abc" or a value beyond 32
// bits gives 0.
TEST_F(SettingsStoreTest, StoredTextsAreInterpretedOrLeftAtTheLoadValue)
{
    const StoredCase cases[] = {
        {"HandShaking=None", SettingKey::HandShaking, 0, ""},
        {"HandShaking=XON/XOFF", SettingKey::HandShaking, 2, ""},
        {"HandShaking=dtr/dsr", SettingKey::HandShaking, 0, ""},
        {"BaudRate=9600", SettingKey::BaudRate, 9600, ""},
        {"BaudRate=300", SettingKey::BaudRate, 0, ""},
        {"BaudRate=\" 9600\"", SettingKey::BaudRate, 0, ""},
        {"CommPort=12", SettingKey::CommPort, 12, ""},
        {"CommPort=15", SettingKey::CommPort, 15, ""},
        {"CommPort=16", SettingKey::CommPort, 0, ""},
        {"CommPort=012", SettingKey::CommPort, 0, ""},
        {"CommPort=Com 3", SettingKey::CommPort, 0, ""},
        {"DataBits=4", SettingKey::DataBits, 4, ""},
        {"DataBits=9", SettingKey::DataBits, 0, ""},
        {"Parity=Even", SettingKey::Parity, 0, "e"},
        {"Parity=Odd", SettingKey::Parity, 0, "o"},
        {"Parity=none", SettingKey::Parity, 0, ""},
        {"StopBits=1.5", SettingKey::StopBits, 15, ""},
        {"StopBits=2", SettingKey::StopBits, 20, ""},
        {"StopBits=1.25", SettingKey::StopBits, 0, ""},
        {"IPAddress=10.1.2.3", SettingKey::IPAddress, 0, "10.1.2.3"},
        {"Port=9100", SettingKey::Port, 9100, ""},
        {"Port=9001abc", SettingKey::Port, 9001, ""},
        {"Port=\" 9001\"", SettingKey::Port, 9001, ""},
        {"Port=abc", SettingKey::Port, 0, ""},
        {"Port=99999999999", SettingKey::Port, 0, ""},
        {"Port=\"1,2\"", SettingKey::Port, 1, ""},
        {"Port=1,2", SettingKey::Port, 1, ""},
    };
    // Each case's file holds only its own line, so every other key falls back to its default and
    // only the case's key is checked.
    for (const StoredCase &c : cases) {
        seed(QByteArray(c.line) + "\n");
        const zel::ConnectionSettings s = zel::SettingsStore(zel::applicationNameFor("K360")).readAtStartUp();
        switch (c.key) {
        case SettingKey::HandShaking:
            EXPECT_EQ(s.lHandshake, c.number) << c.line;
            break;
        case SettingKey::BaudRate:
            EXPECT_EQ(s.lBaudRate, c.number) << c.line;
            break;
        case SettingKey::CommPort:
            EXPECT_EQ(s.lCommPort, c.number) << c.line;
            break;
        case SettingKey::DataBits:
            EXPECT_EQ(s.lDataBits, c.number) << c.line;
            break;
        case SettingKey::Parity:
            EXPECT_EQ(s.sParity, c.text) << c.line;
            break;
        case SettingKey::StopBits:
            // Stop bits are compared times ten, so 1.5 matches the integer 15 exactly.
            EXPECT_EQ(s.dStopBits * 10, c.number) << c.line;
            break;
        case SettingKey::IPAddress:
            EXPECT_EQ(s.sIPAddress, c.text) << c.line;
            break;
        case SettingKey::Port:
            EXPECT_EQ(s.lTcpPort, c.number) << c.line;
            break;
        }
        // The expected stored text is everything after '=', with surrounding quotes stripped
        // because the store hands back the unquoted value. A match shows the text was not
        // rewritten.
        std::string value = std::string(c.line).substr(std::string(c.line).find('=') + 1);
        if (value.front() == '"')
            value = value.substr(1, value.size() - 2);
        EXPECT_EQ(zel::SettingsStore(zel::applicationNameFor("K360")).storedText(c.key), value)
            << "a stored text was repaired: " << c.line;
        // The next case starts from an empty store.
        QFile::remove(iniPath());
    }
}

// An empty CommPort counts as missing and gets its default both read and written back, while the
// present BaudRate is kept as stored.
TEST_F(SettingsStoreTest, EmptyValueGetsItsDefaultWhileOthersStay)
{
    seed("CommPort=\nBaudRate=9600\n");
    const zel::ConnectionSettings settings =
        zel::SettingsStore(zel::applicationNameFor("K360")).readAtStartUp();
    EXPECT_EQ(settings.lCommPort, 1);
    EXPECT_EQ(settings.lBaudRate, 9600);
    zel::SettingsStore store(zel::applicationNameFor("K360"));
    EXPECT_EQ(store.storedText(SettingKey::CommPort), "1");
    EXPECT_EQ(store.storedText(SettingKey::BaudRate), "9600");
}

TEST_F(SettingsStoreTest, SavedKeysComeBackAtTheNextStart)
{
    zel::SettingsStore store(zel::applicationNameFor("K360"));
    // Fills the file with defaults first, so the later read has a stored address to fall back on.
    store.readAtStartUp();
    zel::ConnectionSettings changed;
    changed.lCommPort = 12;
    changed.lBaudRate = 9600;
    changed.sIPAddress = "192.0.2.7";
    // The changed address is not in the key list, so it must not be written.
    ASSERT_TRUE(store.save({SettingKey::CommPort, SettingKey::BaudRate}, changed));

    const zel::ConnectionSettings next = zel::SettingsStore(zel::applicationNameFor("K360")).readAtStartUp();
    EXPECT_EQ(next.lCommPort, 12);
    EXPECT_EQ(next.lBaudRate, 9600);
    EXPECT_EQ(next.sIPAddress, "127.0.0.1") << "a key that was not saved changed";
}

// A plain file where the Demos folder should be stops the store from creating its file. save
// returns false, and start-up still yields the default port 9001.
TEST_F(SettingsStoreTest, UnwritableStoreReportsFailure)
{
    QDir().mkpath(configHome.path() + "/Zel");
    QFile blocker(configHome.path() + "/Zel/Demos");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    zel::SettingsStore store(zel::applicationNameFor("K360"));
    EXPECT_FALSE(store.save({SettingKey::Port}, zel::ConnectionSettings{}));
    const zel::ConnectionSettings settings = store.readAtStartUp();
    EXPECT_EQ(settings.lTcpPort, 9001) << "defaults are used even when they cannot be written back";
}

} // namespace
