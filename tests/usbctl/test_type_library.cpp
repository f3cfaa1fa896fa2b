/*
 * Checks the control's member table (dispid, name, help string and which of get, put and call each
 * member has) against fixed expectations, together with the fixed text of its identifiers, the
 * module's string table and its version block. The last test traces how the file version string
 * picks a translation and table and turns commas into dots.
 */
#include "module_resources.h"
#include "type_library.h"

#include <gtest/gtest.h>
#include <string>

using namespace zel::usb;

// Members are compared by position, so usbCommMembers must list them in this order, dispids 1 to
// 20.
TEST(TypeLibrary, MembersCarryTheirDispidsNamesAndHelpStrings)
{
    const struct
    {
        zel::com::DISPID id;
        std::u16string_view name;
        std::string_view help;
    } expected[] = {
        {1, u"VersionString", "Get DLL version string."},
        {2, u"PortOpen", "Sets/returns the state of the communications port (open or closed)."},
        {3, u"InBufferCount", "Returns/clears the number of characters waiting in the receive buffer."},
        {4, u"InBufferSize", "Sets/returns the size of the receive buffer in bytes."},
        {5, u"InputLen",
         "Sets/returns the number of characters the Input property reads from the receive buffer."},
        {6, u"CommPort", "NOT USED - Returns/sets the communications port number."},
        {7, u"CDTimeout",
         "Returns/sets the maximum amount of time the control waits for the Carrier Detect signal."},
        {8, u"CDHolding", "Determines whether the carrier is present."},
        {9, u"OutBufferSize", "Returns/sets the size of the transmit buffer in characters."},
        {10, u"Input", "Returns and removes a string of characters from the receive buffer."},
        {11, u"Output", "Writes a string of characters to the transmit buffer."},
        {12, u"RThreshold", "Returns/sets the number of characters to receive."},
        {13, u"Settings",
         "NOT USED - Returns/sets the baud rate, parity, data bit, and stop bit parameters."},
        {14, u"SThreshold",
         "Returns/sets the minimum number of characters allowable in the transmit buffer."},
        {15, u"OutBufferCount", "Returns the number of characters waiting in the transmit buffer."},
        {16, u"CommEvent", "Returns the most recent communication event or error."},
        {17, u"DSRHolding", "Returns the state of the Data Set Ready line"},
        {18, u"CTSHolding", "Returns the state of the Clear to Send signal"},
        {19, u"Handshaking", "Sets/returns the hardware handshaking protocol."},
        {20, u"AboutBox", ""},
    };
    const auto members = usbCommMembers();
    ASSERT_EQ(members.size(), std::size(expected));
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].id, expected[i].id);
        EXPECT_EQ(members[i].name, expected[i].name) << expected[i].id;
        EXPECT_EQ(members[i].helpString, expected[i].help) << expected[i].id;
    }
}

TEST(TypeLibrary, MembersHaveTheAccessOfTheInterface)
{
    // get only: VersionString, CDHolding, Input, DSRHolding, CTSHolding; put only: Output; method: AboutBox.
    for (const MemberInfo &member : usbCommMembers()) {
        // A getter exists unless the member is put-only or a method, and a setter unless it is
        // get-only or a method; only AboutBox has call.
        const bool getOnly =
            member.id == 1 || member.id == 8 || member.id == 10 || member.id == 17 || member.id == 18;
        const bool putOnly = member.id == 11;
        const bool method = member.id == 20;
        EXPECT_EQ(member.get != nullptr, !putOnly && !method) << member.id;
        EXPECT_EQ(member.put != nullptr, !getOnly && !method) << member.id;
        EXPECT_EQ(member.call != nullptr, method) << member.id;
    }
}

// Compares the formatted text of each identifier with a fixed string, so any change to an
// identifier fails here.
TEST(TypeLibrary, IdentifiersAreExact)
{
    EXPECT_EQ(zel::com::formatGuid(LIBID_KVUSBLib), "{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}");
    EXPECT_EQ(zel::com::formatGuid(IID_IUsbComm), "{BE8F8F0C-7214-11D6-A9FB-00D0B7A01BA4}");
    EXPECT_EQ(zel::com::formatGuid(CLSID_UsbComm), "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}");
    EXPECT_EQ(zel::com::formatGuid(DIID__IUsbCommEvents), "{BE8F8F0E-7214-11D6-A9FB-00D0B7A01BA4}");
}

TEST(ModuleResources, StringTableHoldsTheFourStrings)
{
    const struct
    {
        unsigned id;
        const char *text;
    } cases[] = {
        {100, "KvUSB"},
        {101, "Port already open"},
        {102, "The device is not open"},
        {103, "Operation only valid when the port is open"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(loadModuleString(c.id, 175), c.text) << c.id;
    // An id past the table gives a result that tests false.
    EXPECT_FALSE(loadModuleString(104, 175));
    // A buffer of 8 holds seven characters and the terminating zero, and "The dev" is seven.
    EXPECT_EQ(loadModuleString(102, 8), "The dev") << "cut to the buffer with room for its zero";
}

TEST(ModuleResources, FileVersionLooksOnlyAtEnglishTranslations)
{
    // FileVersion "1, 1, 0, 0" becomes "1. 1. 0. 0": each comma turns into a dot and the spaces
    // stay.
    EXPECT_EQ(fileVersionString(&moduleVersionBlock()), "1. 1. 0. 0");
    const auto &entries = moduleVersionBlock().tables.at("040904b0");
    EXPECT_EQ(entries.at("FileVersion"), "1, 1, 0, 0");
    EXPECT_EQ(entries.at("ProductVersion"), "1, 1, 0, 0");
    EXPECT_EQ(entries.at("FileDescription"), "ZelUsb Module");
    EXPECT_EQ(entries.at("ProductName"), "ZelUsb Module");
    EXPECT_EQ(entries.at("InternalName"), "ZelUsb");
    EXPECT_EQ(entries.at("OLESelfRegister"), "");

    // With no English translation listed, the result is Unknown even though a 040904b0 table
    // holding FileVersion exists.
    VersionBlock german{{1, 1, 0, 0}, {{0x0407, 1200}}, {{"040904b0", {{"FileVersion", "2, 0"}}}}};
    EXPECT_EQ(fileVersionString(&german), "Unknown") << "no English translation";
    // An English translation with another code page still reads the table named 040904B0, found
    // here under upper-case hex, and "3,4" gives "3.4".
    VersionBlock otherCodePage{{1, 1, 0, 0}, {{0x0409, 1252}}, {{"040904B0", {{"FileVersion", "3,4"}}}}};
    EXPECT_EQ(fileVersionString(&otherCodePage), "3.4") << "the table is always 040904B0";
    // A table that matches but has no FileVersion also gives Unknown.
    VersionBlock withoutValue{{1, 1, 0, 0}, {{0x0409, 1200}}, {{"040904b0", {{"ProductVersion", "1"}}}}};
    EXPECT_EQ(fileVersionString(&withoutValue), "Unknown");
    EXPECT_EQ(fileVersionString(nullptr), "Unknown");
}
