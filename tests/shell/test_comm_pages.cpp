/*
 * Tests the pure conversions behind the serial and Ethernet pages of the communications dialog,
 * with no widgets involved. The tests cover the fixed combo lists, loading ConnectionSettings into
 * page texts, and validating typed texts so that only the first failing check is reported. They
 * also cover writing valid texts back into a copy of the settings, splitting an address into four
 * boxes, and the status-panel texts derived from the saved settings.
 */
#include "shell/comm_pages.h"

#include <gtest/gtest.h>

namespace {

// A fully valid page in field order port, baud, data bits, parity, stop bits, handshake. Every
// text differs from the defaults, so a test can tell a written value from one left as it was.
zel::SerialPageTexts validTexts()
{
    return {"Com 12", "9600", "7", "Even", "1.5", "XON/XOFF (Software)"};
}

// Loading and validation compare texts literally against these lists. Only the first, the last and
// the count of port entries are checked.
TEST(SerialPage, ListsHoldTheDialogsEntriesInOrder)
{
    EXPECT_EQ(zel::comboPortEntries().front(), "Com 1");
    EXPECT_EQ(zel::comboPortEntries().back(), "Com 15");
    EXPECT_EQ(zel::comboPortEntries().size(), 15u);
    EXPECT_EQ(zel::comboBaudEntries(), (std::vector<std::string>{"1200", "2400", "4800", "9600", "19200",
                                                                 "38400", "57600", "115200"}));
    EXPECT_EQ(zel::comboBitsEntries(), (std::vector<std::string>{"4", "5", "6", "7", "8"}));
    EXPECT_EQ(zel::comboParityEntries(), (std::vector<std::string>{"Even", "Odd", "None"}));
    EXPECT_EQ(zel::comboStopBitsEntries(), (std::vector<std::string>{"1", "1.5", "2"}));
    EXPECT_EQ(zel::comboHandShakeEntries(),
              (std::vector<std::string>{"None", "DTR/DSR (Hardware)", "XON/XOFF (Software)"}));
}

// The defaults load as the entries at their matching positions. Every value without an entry (port
// 0, baud 300, data bits 0, empty parity, stop bits 0, handshake 3) gives an empty text, so the
// whole result equals a value-initialised SerialPageTexts.
TEST(SerialPage, LoadShowsTheEntriesOfTheCurrentValuesOrNothing)
{
    zel::ConnectionSettings settings; // the defaults
    EXPECT_EQ(zel::serialPageTexts(settings),
              (zel::SerialPageTexts{"Com 1", "115200", "8", "None", "1", "DTR/DSR (Hardware)"}));

    zel::ConnectionSettings unknown;
    unknown.lCommPort = 0;
    unknown.lBaudRate = 300;
    unknown.lDataBits = 0;
    unknown.sParity = "";
    unknown.dStopBits = 0.0;
    unknown.lHandshake = 3;
    EXPECT_EQ(zel::serialPageTexts(unknown), zel::SerialPageTexts{});
}

// Each case spoils one field of an otherwise valid page and expects that field's two message
// lines. Matching is exact: " 9600" with a leading blank, lowercase "none" and an empty port all
// fail.
TEST(SerialPage, OnlyTheFirstFailingCheckIsReported)
{
    using Field = std::string zel::SerialPageTexts::*;
    struct Case
    {
        Field field;
        const char *text;
        const char *firstLine;
        const char *secondLine;
    };
    const Case cases[] = {
        {&zel::SerialPageTexts::handshake, "RTS/CTS", "Not an available HandShake setting",
         "Please choose a setting from the list"},
        {&zel::SerialPageTexts::baud, "300", "Not an available Baud Rate",
         "Please choose a Baud Rate from the list"},
        {&zel::SerialPageTexts::baud, " 9600", "Not an available Baud Rate",
         "Please choose a Baud Rate from the list"},
        {&zel::SerialPageTexts::dataBits, "9", "Not an available Data Bit choice",
         "Please choose from the list"},
        {&zel::SerialPageTexts::parity, "none", "Not an available Parity setting",
         "Please choose a setting from the list"},
        {&zel::SerialPageTexts::port, "Com 16", "Not an available Serial Port",
         "Please choose a Port from the list"},
        {&zel::SerialPageTexts::port, "", "Not an available Serial Port",
         "Please choose a Port from the list"},
        {&zel::SerialPageTexts::stopBits, "1.25", "Not an available Stop Bits setting",
         "Please choose a setting from the list"},
    };
    for (const Case &c : cases) {
        zel::SerialPageTexts texts = validTexts();
        // Assigns through the member pointer, changing only the field under test.
        texts.*c.field = c.text;
        const auto failure = zel::firstInvalidSerialText(texts);
        ASSERT_TRUE(failure) << c.text;
        EXPECT_EQ(failure->firstLine, c.firstLine);
        EXPECT_EQ(failure->secondLine, c.secondLine);
    }
    EXPECT_FALSE(zel::firstInvalidSerialText(validTexts()));

    // With both the port and the baud wrong, the baud message is the one reported, so the baud is
    // checked before the port.
    zel::SerialPageTexts twoBad = validTexts();
    twoBad.port = "Com 16";
    twoBad.baud = "300";
    EXPECT_EQ(zel::firstInvalidSerialText(twoBad)->firstLine, "Not an available Baud Rate");
}

// withSerialPage returns a copy with the serial fields replaced and the address and TCP port
// untouched. Parity is kept as the lowercase letter "e", and "XON/XOFF (Software)" becomes 2, its
// position in the handshake list.
TEST(SerialPage, ValidTextsBecomeTheSettingsValues)
{
    zel::ConnectionSettings before;
    before.sIPAddress = "10.0.0.9";
    before.lTcpPort = 9100;
    const zel::ConnectionSettings after = zel::withSerialPage(before, validTexts());
    EXPECT_EQ(after.lCommPort, 12);
    EXPECT_EQ(after.lBaudRate, 9600);
    EXPECT_EQ(after.lDataBits, 7);
    EXPECT_EQ(after.sParity, "e");
    EXPECT_EQ(after.dStopBits, 1.5);
    EXPECT_EQ(after.lHandshake, 2);
    EXPECT_EQ(after.sIPAddress, "10.0.0.9");
    EXPECT_EQ(after.lTcpPort, 9100);
    // The serial panels show the port as "COM 12" in capitals, unlike the list entry "Com 12".
    EXPECT_EQ(zel::serialPanelTexts(after), (std::array<std::string, 2>{"COM 12", "9600"}));
}

// Traced cases: a four-part address fills every box. "10.1234.2.3" puts "10" in the first box,
// keeps the previous second and third boxes, and puts the remainder "1234.2.3" in the last. A text
// with no dot, even an empty one, goes wholly into the last box with the rest kept.
TEST(EthernetPage, AddressSplitsIntoFourBoxes)
{
    struct Case
    {
        const char *address;
        std::array<std::string, 4> expected;
    };
    const std::array<std::string, 4> previous = {"a", "b", "c", "d"};
    const Case cases[] = {
        {"10.1.2.3", {"10", "1", "2", "3"}},
        {"192.168.100.200", {"192", "168", "100", "200"}},
        {"10.1234.2.3", {"10", "b", "c", "1234.2.3"}},
        {"printer", {"a", "b", "c", "printer"}},
        {"", {"a", "b", "c", ""}},
        {"1.2", {"1", "b", "c", "2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zel::splitAddress(c.address, previous), c.expected) << c.address;
}

// The default TCP port 9001 is shown as " 9001" and parses back to 9001. Saving joins the four
// boxes with dots. A port text such as "x9100" that does not begin with a number saves as 0.
TEST(EthernetPage, PortShowsWithALeadingBlankAndSavesBackTheSameNumber)
{
    zel::ConnectionSettings settings;
    settings.sIPAddress = "10.1.2.3";
    const zel::EthernetPageTexts texts = zel::ethernetPageTexts(settings, {});
    EXPECT_EQ(texts.port, " 9001");
    const zel::ConnectionSettings saved = zel::withEthernetPage(settings, texts);
    EXPECT_EQ(saved.lTcpPort, 9001);
    EXPECT_EQ(saved.sIPAddress, "10.1.2.3");
    EXPECT_EQ(zel::ethernetPanelTexts(saved), (std::array<std::string, 2>{"10.1.2.3", "9001"}));

    // Brace order is the four address boxes, then the port text.
    const zel::ConnectionSettings typed = zel::withEthernetPage(settings, {{"192", "0", "2", "7"}, "x9100"});
    EXPECT_EQ(typed.lTcpPort, 0);
    EXPECT_EQ(typed.sIPAddress, "192.0.2.7");
}

} // namespace
