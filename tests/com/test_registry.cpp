/*
 * Tests the registry layer from three sides. Hive is an in-memory tree of case-insensitive keys
 * and typed values, with a text file form. Registry keeps hives as files in a folder that several
 * processes share. Registration scripts write keys and remove them under a rule set for each key.
 * Registry tests run inside a TemporaryRegistry, so Registry::forCurrentUser and any forked child
 * use a fresh folder that is deleted afterwards. Hive tests touch no files: they build a hive,
 * change it and read it back through value, keyExists and subkeys.
 */
#include "registry/registration_script.h"
#include "registry/registry.h"
#include "temporary_registry.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zel::registry;

// Setting a value on a three-level path creates the keys above it. Lookups match key paths and
// value names regardless of case.
TEST(Hive, KeysAreCaseInsensitiveAndMadeWithTheirParents)
{
    Hive hive;
    hive.setValue("Software\\Quelto\\KvUsb", "FireEvents", Value::dword(1));
    EXPECT_TRUE(hive.keyExists("software\\QUELTO"));
    EXPECT_TRUE(hive.keyExists("Software"));
    ASSERT_TRUE(hive.value("SOFTWARE\\quelto\\kvusb", "fireevents"));
    // A double word is stored as four bytes, least significant first, so Value::dword(1) gives 01
    // 00 00 00. The length 4 is passed so the expected string keeps its embedded zeros.
    EXPECT_EQ(hive.value("Software\\Quelto\\KvUsb", "FireEvents")->data, std::string("\x01\x00\x00\x00", 4));
    EXPECT_FALSE(hive.value("Software\\Quelto\\KvUsb", "Other"));
    // A key that does not exist yields no value, even for the unnamed default value.
    EXPECT_FALSE(hive.value("Software\\Nothing", ""));
}

// {AB} begins with the same characters as {A}. The test checks that deleting {A} removes only that
// key and its descendants, not every key whose name shares the text. The lower-case path also
// shows that deletion ignores case.
TEST(Hive, DeletingAKeyTakesEverythingBelowButNotNeighbours)
{
    Hive hive;
    hive.setValue("CLSID\\{A}\\InprocServer32", "", Value::string("/lib/a.so"));
    hive.setValue("CLSID\\{A}\\ProgID", "", Value::string("A.1"));
    hive.setValue("CLSID\\{AB}", "", Value::string("neighbour with a longer name"));
    hive.deleteKey("clsid\\{a}");
    EXPECT_FALSE(hive.keyExists("CLSID\\{A}"));
    EXPECT_FALSE(hive.keyExists("CLSID\\{A}\\ProgID"));
    EXPECT_TRUE(hive.keyExists("CLSID\\{AB}"));
    // subkeys lists only direct children, under their stored names, so {A} is absent after the
    // deletion.
    EXPECT_EQ(hive.subkeys("CLSID"), std::vector<std::string>{"{AB}"});
}

// Key and value names holding brackets, '=', '@' and '%' must come back unchanged after serialize
// and then parse. So must text with a newline and a percent sequence, and binary data with all 256
// byte values. A key with no values must also survive.
TEST(Hive, FileFormRoundTripsAwkwardNamesAndData)
{
    Hive hive;
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    hive.setValue("Key [with] = signs\\@sub", "", Value::string("line one\nline two = %41"));
    hive.setValue("Key [with] = signs\\@sub", "name=with@[odd]%chars", Value::binary(everyByte));
    hive.setValue("Plain", "Number", Value::dword(0x01020304));
    hive.createKey("Empty\\Key");
    const Hive again = Hive::parse(hive.serialize());
    // %41 must read back as three literal characters, not as a decoded escape.
    EXPECT_EQ(again.value("Key [with] = signs\\@sub", "")->data, "line one\nline two = %41");
    EXPECT_EQ(*again.value("Key [with] = signs\\@sub", "name=with@[odd]%chars"), Value::binary(everyByte));
    EXPECT_EQ(*again.value("Plain", "Number"), Value::dword(0x01020304));
    EXPECT_TRUE(again.keyExists("Empty\\Key"));
}

TEST(Hive, MalformedFilesAreRefusedWithAnError)
{
    // Each string breaks one rule of the file form, and parse must throw RegistryError. The
    // failing text goes into the assertion message to show which case slipped through.
    for (const char *bad : {
             "Name=sz:value\n",          // a value before any key
             "[Key\n",                   // unterminated key
             "[Key]\nName\n",            // no '='
             "[Key]\nName=text\n",       // no type
             "[Key]\nName=dword:0102\n", // double word of two bytes
             "[Key]\nName=hex:0g\n",     // not hex
             "[Key]\nName=sz:%4\n",      // cut escape
             "[Key]\nName=blob:00\n",    // unknown type
         })
        EXPECT_THROW(Hive::parse(bad), RegistryError) << bad;
}

// A second Registry on the same folder sees the first one's writes. A value in the CurrentUser
// hive stays invisible in ClassesRoot. After the writes, no file whose name contains '.new' may
// remain in the folder.
TEST(Registry, StoresInFilesAndReplacesThemWhole)
{
    zel::test::TemporaryRegistry temporary;
    Registry registry = Registry::forCurrentUser();
    // The equality shows that forCurrentUser resolves to the folder the TemporaryRegistry put in
    // ZEL_REGISTRY_DIR.
    EXPECT_EQ(registry.folder(), temporary.folder());
    EXPECT_FALSE(registry.value(Root::CurrentUser, "Software\\Quelto\\KvUsb", "FireEvents"));
    registry.setValue(Root::CurrentUser, "Software\\Quelto\\KvUsb", "FireEvents", Value::dword(0));
    registry.setValue(Root::ClassesRoot, "KvUSB.UsbComm", "", Value::string("UsbComm Class"));

    Registry other(temporary.folder());
    EXPECT_EQ(*other.value(Root::CurrentUser, "Software\\Quelto\\KvUsb", "FireEvents"), Value::dword(0));
    EXPECT_EQ(other.defaultString(Root::ClassesRoot, "KvUSB.UsbComm"), "UsbComm Class");
    EXPECT_FALSE(other.value(Root::ClassesRoot, "Software\\Quelto\\KvUsb", "FireEvents"))
        << "hives are separate";
    for (const auto &entry : std::filesystem::directory_iterator(temporary.folder()))
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos)
            << "no temporary file left: " << entry.path();
}

// A forked child and the parent each write 40 distinct value names under the same key, each
// through its own Registry. If a read-modify-write saved over a stale copy, it would drop the
// other process's names, and the count would fall below 2 × 40 = 80.
TEST(Registry, WritersInTwoProcessesLoseNoUpdate)
{
    zel::test::TemporaryRegistry temporary;
    constexpr int updates = 40;
    const auto writeMany = [&](const std::string &prefix) {
        Registry registry(temporary.folder());
        for (int i = 0; i < updates; ++i)
            registry.setValue(Root::CurrentUser, "Counts", prefix + std::to_string(i), Value::dword(i));
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so the stack is not unwound. The child's copy of the
    // TemporaryRegistry therefore never deletes the folder the parent still uses.
    if (child == 0) {
        writeMany("child");
        ::_exit(0);
    }
    writeMany("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A fresh Registry reads the file after both writers are done, so nothing held in either
    // writer can affect the count.
    const Hive hive = Registry(temporary.folder()).read(Root::CurrentUser);
    ASSERT_NE(hive.values("Counts"), nullptr);
    EXPECT_EQ(hive.values("Counts")->size(), 2u * updates)
        << "every read-modify-write kept the other's values";
}

// A hive file that fails to parse must stop reads and writes alike. The failed write must not
// replace the file, so its bytes stay exactly as written.
TEST(Registry, AGarbledHiveFileGivesAnErrorAndIsNotOverwritten)
{
    zel::test::TemporaryRegistry temporary;
    // user.reg is the file name under which the CurrentUser hive is kept in the folder.
    const auto file = temporary.folder() / "user.reg";
    std::ofstream(file) << "garbage without a key\n";
    Registry registry(temporary.folder());
    EXPECT_THROW(registry.value(Root::CurrentUser, "A", ""), RegistryError);
    EXPECT_THROW(registry.setValue(Root::CurrentUser, "A", "", Value::string("x")), RegistryError);
    std::ifstream in(file);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "garbage without a key\n");
}

TEST(Registry, AMalformedLineIsNamedWithItsFileAndNumber)
{
    zel::test::TemporaryRegistry temporary;
    const auto file = temporary.folder() / "user.reg";
    std::ofstream(file) << "[Software\\Quelto\\KvUsb]\nDeviceRoot=sz:/srv/printer\nVendorIds=1fc9, 0dd4\n";
    const std::string expected = "registry: " + file.string() + ": value without type on line 3";
    Registry registry(temporary.folder());
    const std::function<void()> uses[] = {
        [&] { registry.value(Root::CurrentUser, "Software\\Quelto\\KvUsb", "DeviceRoot"); },
        [&] {
            registry.setValue(Root::CurrentUser, "Software\\Quelto\\KvUsb", "FireEvents", Value::dword(0));
        },
    };
    for (const auto &use : uses) {
        try {
            use();
            ADD_FAILURE() << "the hive was taken as it is";
        } catch (const RegistryError &error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

namespace {

// There are two top-level entries. The first is a ProgID key that is removed on unregister and
// holds a CLSID subkey. The second is the CLSID key, which is never removed, holding a class key
// that is force-removed with everything below it. %MODULE% in the data is replaced with the MODULE
// substitution passed to registerScript.
const Script sampleScript = {
    {"Sample.Thing.1", {{"", "Thing Class"}}, Removal::Remove, {{"CLSID", {{"", "{C}"}}}}},
    {"CLSID",
     {},
     Removal::NeverRemove,
     {{"{C}",
       {{"", "Thing Class"}},
       Removal::ForceRemove,
       {{"InprocServer32", {{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}},
        {"ToolboxBitmap32", {{"", "%MODULE%, 101"}}}}}}},
};

} // namespace

// The hive starts with a stale subkey under the class key. After registering, that subkey is gone,
// so a ForceRemove key is cleared before it is written. The ', 101' suffix shows that %MODULE% is
// also replaced inside longer text.
TEST(RegistrationScript, WritesKeysWithTheModulePathAndClearsForcedKeysFirst)
{
    Hive hive;
    hive.setValue("CLSID\\{C}\\Stale", "", Value::string("from an older registration"));
    registerScript(hive, sampleScript, {{"MODULE", "/opt/zel/libThing.so"}});
    EXPECT_EQ(hive.value("Sample.Thing.1", "")->data, "Thing Class");
    EXPECT_EQ(hive.value("Sample.Thing.1\\CLSID", "")->data, "{C}");
    EXPECT_EQ(hive.value("CLSID\\{C}\\InprocServer32", "")->data, "/opt/zel/libThing.so");
    EXPECT_EQ(hive.value("CLSID\\{C}\\InprocServer32", "ThreadingModel")->data, "Apartment");
    EXPECT_EQ(hive.value("CLSID\\{C}\\ToolboxBitmap32", "")->data, "/opt/zel/libThing.so, 101");
    EXPECT_FALSE(hive.keyExists("CLSID\\{C}\\Stale"));
}

// A subkey added under the force-removed class key after registering does not stop unregister from
// taking the class key. The never-removed CLSID parent and an unrelated sibling class remain.
TEST(RegistrationScript, UnregisteringFollowsEachKeysRule)
{
    Hive hive;
    hive.setValue("CLSID\\{Other}", "", Value::string("another class"));
    registerScript(hive, sampleScript, {{"MODULE", "/m.so"}});
    hive.setValue("CLSID\\{C}\\Added", "", Value::string("put there by someone else"));
    unregisterScript(hive, sampleScript);
    EXPECT_FALSE(hive.keyExists("Sample.Thing.1"));
    EXPECT_FALSE(hive.keyExists("CLSID\\{C}")) << "force-removed with everything below";
    EXPECT_TRUE(hive.keyExists("CLSID")) << "never removed";
    EXPECT_TRUE(hive.keyExists("CLSID\\{Other}"));
}

// A Remove key that gains a subkey the script does not list keeps that subkey, and so must stay
// itself. Its listed CLSID child is still deleted.
TEST(RegistrationScript, ARemovableKeyWithForeignSubkeysStays)
{
    Hive hive;
    registerScript(hive, sampleScript, {{"MODULE", "/m.so"}});
    hive.setValue("Sample.Thing.1\\Foreign", "", Value::string("x"));
    unregisterScript(hive, sampleScript);
    EXPECT_TRUE(hive.keyExists("Sample.Thing.1\\Foreign"));
    EXPECT_FALSE(hive.keyExists("Sample.Thing.1\\CLSID"));
}
