// The about box and its "System Info..." button: the two registry values
// that name the system information tool, read from a temporary hive folder,
// and a recording starter in place of starting programs.
#include "bmp_builder.h"
#include "shell/frm_about.h"
#include "support/link_fakes.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using registry::Root;
using registry::Value;

// One recorded request to start a program, as its path and argument list; the defaulted == lets a
// whole vector of them be checked in one EXPECT_EQ.
struct Start
{
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const Start &) const = default;
};

// Registry hives stored under a temporary folder, a scripted prompter, and a starter that records
// each request instead of starting anything.
struct SysInfoRig
{
    test::TempFolder folder;
    registry::Registry hives{folder.path() / "registry"};
    testing::ScriptedPrompter prompter;
    std::vector<Start> started;
    // What the recording starter returns; set it to false to act as a tool that fails to start.
    bool startSucceeds = true;
    // The lambda captures this, so the rig is used where it was built; a copy's starter would
    // still record into the original's list.
    CommandStarter starter = [this](const std::string &program, const std::vector<std::string> &arguments) {
        started.push_back({program, arguments});
        return startSucceeds;
    };

    void setMachineValue(const char *key, const char *name, Value value)
    {
        hives.setValue(Root::LocalMachine, key, name, std::move(value));
    }
    void startSysInfo()
    {
        // Queues an Ok answer ahead of the call, so the unavailable box StartSysInfo may show is
        // answered without waiting.
        prompter.answers.push_back(MessageAnswer::Ok);
        StartSysInfo(hives, starter, prompter);
    }
    bool showedUnavailable() const
    {
        // True only when exactly one message was shown and it is the unavailable box, with no icon
        // and an Ok button; any extra message makes it false.
        return prompter.shown ==
               std::vector<Message>{Message{"System Information Is Unavailable At This Time",
                                            "Zel Printer Demo", MessageIcon::None, MessageButtons::Ok}};
    }
};

TEST(GetKeyValue, ReadsStringsWithoutTheirNulAndDoubleWordsInDecimal)
{
    SysInfoRig rig;
    const char *key = "SOFTWARE\\Zel\\Test";
    // The explicit length 9 keeps the trailing NUL inside the stored string, and GetKeyValue has
    // to drop it.
    rig.setMachineValue(key, "WithNul", Value::string(std::string("C:\\tools\0", 9)));
    rig.setMachineValue(key, "Plain", Value::string("abc"));
    rig.setMachineValue(key, "Number", Value::dword(74565));
    // A binary value is not text: the call still returns true, but the output keeps "kept", as the
    // table below expects.
    rig.setMachineValue(key, "Raw", Value::binary("\x01\x02"));

    const std::vector<std::pair<const char *, std::string>> expected{
        {"WithNul", "C:\\tools"}, {"Plain", "abc"}, {"Number", "74565"}, {"Raw", "kept"}};
    for (const auto &[name, text] : expected) {
        std::string value = "kept";
        EXPECT_TRUE(GetKeyValue(rig.hives, Root::LocalMachine, key, name, value)) << name;
        EXPECT_EQ(value, text) << name;
    }
}

TEST(GetKeyValue, AMissingKeyOrValueEmptiesTheText)
{
    SysInfoRig rig;
    rig.setMachineValue("SOFTWARE\\Zel\\Test", "Plain", Value::string("abc"));
    // The first pair is a missing value in a key that exists, the second a key that does not
    // exist; both return false and empty the text.
    for (const auto &[key, name] :
         {std::pair{"SOFTWARE\\Zel\\Test", "Other"}, std::pair{"SOFTWARE\\None", "Plain"}}) {
        std::string value = "kept";
        EXPECT_FALSE(GetKeyValue(rig.hives, Root::LocalMachine, key, name, value)) << key << name;
        EXPECT_EQ(value, "") << key << name;
    }
    std::string value = "kept";
    EXPECT_FALSE(GetKeyValue(rig.hives, Root::CurrentUser, "SOFTWARE\\Zel\\Test", "Plain", value))
        << "the user's hive is not the machine's";
}

TEST(StartSysInfo, WithoutEitherValueShowsTheBoxAndStartsNothing)
{
    SysInfoRig rig;
    rig.startSysInfo();
    EXPECT_TRUE(rig.started.empty());
    EXPECT_TRUE(rig.showedUnavailable());
}

TEST(StartSysInfo, TheCommandLineValueIsSplitIntoProgramAndArguments)
{
    SysInfoRig rig;
    // Quotes group words that contain spaces into one program path or one argument; everything
    // after the program becomes its arguments.
    rig.setMachineValue("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH",
                        Value::string("\"/opt/system tools/info\" --all \"two words\""));
    // Present as well, yet only the PATH command starts, so PATH wins when both values exist.
    rig.setMachineValue("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", Value::string("/unused"));
    rig.startSysInfo();
    EXPECT_EQ(rig.started, (std::vector<Start>{{"/opt/system tools/info", {"--all", "two words"}}}));
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST(StartSysInfo, TheFolderValueStartsTheProgramFileOnlyWhenItIsThere)
{
    SysInfoRig rig;
    const std::filesystem::path tools = rig.folder.path() / "shared tools";
    std::filesystem::create_directories(tools);
    rig.setMachineValue("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO",
                        Value::string(tools.string()));
    // The folder exists, but MSINFO32.EXE is not in it yet, so nothing starts and the box shows.
    rig.startSysInfo();
    EXPECT_TRUE(rig.started.empty());
    EXPECT_TRUE(rig.showedUnavailable());

    // Cleared so the second run is judged only on its own messages.
    rig.prompter.shown.clear();
    test::writeFile(tools / "MSINFO32.EXE", "tool");
    rig.startSysInfo();
    // Once the file exists, the program is that file in the folder, started with no arguments.
    EXPECT_EQ(rig.started, (std::vector<Start>{{(tools / "MSINFO32.EXE").string(), {}}}));
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST(StartSysInfo, AToolThatCannotStartShowsTheBox)
{
    SysInfoRig rig;
    rig.startSucceeds = false;
    rig.setMachineValue("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", Value::string("/no/such/tool"));
    rig.startSysInfo();
    // The start is attempted once, and its false result is what brings up the box.
    EXPECT_EQ(rig.started.size(), 1u);
    EXPECT_TRUE(rig.showedUnavailable());

    rig.prompter.shown.clear();
    // The real starter returns false for a program path that does not exist.
    EXPECT_FALSE(startDetached((rig.folder.path() / "no-such-program").string(), {}));
}

TEST(AboutBox, ShowsTitleAndVersionAndItsButtonReportsAMissingTool)
{
    SysInfoRig rig;
    // Given the rig's empty hives, so the button below finds neither value.
    frmAbout about(rig.hives, rig.prompter, rig.starter);
    EXPECT_EQ(about.windowTitle(), "About Zel Printer Demo");
    EXPECT_EQ(about.findChild<QLabel *>("lblTitle")->text(), "Zel Printer Demo");
    EXPECT_EQ(about.findChild<QLabel *>("lblVersion")->text(), "Version " ZEL_TEST_VERSION);
    auto *ok = about.findChild<QPushButton *>("cmdOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->text(), "&OK");

    // Answers the unavailable box that the button's StartSysInfo call shows.
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    about.findChild<QPushButton *>("cmdSysInfo")->click();
    EXPECT_TRUE(rig.showedUnavailable());
}

} // namespace
} // namespace zel
