/*
 * Switches the printer's legacy colorization on or off from two fixed six-entry tables, then
 * resets the printer. Each entry is turned into bytes by hex() and sent with
 * cmd::colorizationSetting. Disable waits a fixed time under the hourglass; enable waits until the
 * printer reports ready. Legacy logos go off with one command, a reset and a shorter fixed wait.
 * The sample receipt is a fixed sequence of text lines framed by mode commands.
 */
#include "legacy_colorization.h"

#include "link/busy_pointer.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "receipt_text.h"
#include "shell/maker_texts.h"

#include <array>
#include <string_view>

namespace zel {
namespace {

// One configuration entry: `group` and `k` select the setting, and `parameters` is converted byte
// by byte by hex() before sending.
struct ColorizationSetting
{
    int group;
    int k;
    std::string_view parameters; // hex notation
};

// The printer takes the settings in these orders.
constexpr std::array<ColorizationSetting, 6> disableSettings = {{
    {0x16, 0x01, "00 00"},
    {0x16, 0x04, "00 00"},
    {0x16, 0x03, "00 00 00"},
    {0x16, 0x02, "00 00"},
    {0x17, 0x01, "00 00"},
    {0x17, 0x02, "00 00"},
}};

// These are the same six group and k pairs as the disable table but in a different order, with
// non-zero parameters.
constexpr std::array<ColorizationSetting, 6> enableSettings = {{
    {0x16, 0x01, "01 30"},
    {0x16, 0x03, "01 07 01"},
    {0x16, 0x02, "F0 60"},
    {0x16, 0x04, "01 A0"},
    {0x17, 0x01, "81 40"},
    {0x17, 0x02, "20 50"},
}};

// Tenths of a second the printer takes to restart after the reset.
constexpr std::int32_t colorizationRestart = 150;
// Both waits are given in tenths of a second to WaitTime; the logos reset gets the shorter of the
// two.
constexpr std::int32_t legacyLogosRestart = 100;

// The settings go out in array order, one transmit each, before any reset.
void sendSettings(PrinterLink &link, const std::array<ColorizationSetting, 6> &settings)
{
    for (const ColorizationSetting &setting : settings)
        link.Transmit(cmd::colorizationSetting(setting.group, setting.k, hex(setting.parameters)));
}

} // namespace

void disableLegacyColorization(PrinterLink &link, BusyPointer &hourglass)
{
    sendSettings(link, disableSettings);
    // The hold lasts until the function returns, so the hourglass covers the reset and the wait
    // but not the settings.
    HourglassHold hold(hourglass);
    link.Transmit(cmd::reset());
    // A fixed wait, unlike the enable path, which polls with WaitForPrinter.
    link.WaitTime(colorizationRestart);
}

void enableLegacyColorization(PrinterLink &link)
{
    sendSettings(link, enableSettings);
    link.Transmit(cmd::reset());
    link.WaitForPrinter();
}

void disableLegacyLogos(PrinterLink &link)
{
    // No settings table is used here: one command, then the reset that applies it.
    link.Transmit(cmd::disableLegacyLogos());
    link.Transmit(cmd::reset());
    link.WaitTime(legacyLogosRestart);
}

void legacySampleReceipt(PrinterLink &link)
{
    // The modes are set before any text, so the maker's name, address and telephone print centred.
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::gs8C(0x00, 0x00));
    link.Transmit(centredDigit());
    link.Transmit(cmd::printColour(0x01));

    link.Transmit(textLine(maker::name));
    for (const std::string &line : maker::addressBlock())
        link.Transmit(textLine(line));
    link.Transmit(textLine(maker::telephoneLine()));
    link.Transmit(lineFeeds(2));

    // The notice body is printed left-justified, with two leading spaces on each line as its
    // indent.
    link.Transmit(cmd::justify(Justification::Left, ParameterForm::Digit));
    link.Transmit(textLine("  12/07/2001 - 13.33 10 4"));
    link.Transmit(cmd::lineFeed());
    link.Transmit(textLine("  000-000100-8"));
    link.Transmit(textLine("  DEPOSIT AMOUNT: $216.00"));
    link.Transmit(cmd::lineFeed());

    link.Transmit(textLine("  EXCEPTION HOLD NOTICE"));
    link.Transmit(textLine("  WE ARE DELAYING THE AVAILABILITY OF"));
    link.Transmit(textLine("  $0.00 FROM YOUR ACCOUNT"));
    link.Transmit(cmd::lineFeed());
    link.Transmit(textLine("  NEW ACCT >$5.000"));
    link.Transmit(textLine("  DATE AVAILABLE:  09/04/01"));
    link.Transmit(cmd::lineFeed());

    constexpr std::array<std::string_view, 10> holdNotice = {
        "  A HOLD HAS BEEN PLACED ON YOUR ACCOUNT", "  TO ALLOW US TIME TO COLLECT THE AMOUNT",
        "  OF THE CHECK(S) FROM THE BANK ON WHICH", "  IT IS DRAWN. WHILE THE HOLD IS IN EFFECT",
        "  ON THE FUNDS DEPOSITED, YOU MAY NOT",    "  WITHDRAW THEM. PLEASE REMEMBER THAT",
        "  AFTER WE HAVE MADE THE FUNDS AVAILABLE", "  TO YOU, YOU ARE STILL RESPONSIBLE FOR",
        "  CHECKS YOU DEPOSIT THAT ARE RETURNED",   "  UNPAID."};
    for (std::string_view line : holdNotice)
        link.Transmit(textLine(line));
    link.Transmit(lineFeeds(2));

    // Centring returns for the closing web address: first double wide, then normal size with
    // emphasis switched on only for the colour line.
    link.Transmit(centredDigit());
    link.Transmit(cmd::printMode(PrintMode::DoubleWide));
    link.Transmit(textLine(maker::webAddress, 2));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::emphasized(true));
    link.Transmit(textLine(maker::webAddressColour));
    link.Transmit(cmd::emphasized(false));

    // The sample closes with this single command, with no end-of-receipt or drawer pulse as
    // barcode2 sends.
    link.Transmit(cmd::dc4(0x08, 0x1A));
}

} // namespace zel
