/*
 * Prints passbook pages and single entries in the slip station. Each job sets a fixed clamp delay,
 * sends its lines one head step apart, and releases the book with ESC q. The entry job turns the
 * box text into a line number with round-half-to-even, rejecting anything outside int16 and
 * wrapping numbers above lastEntryLine to firstEntryLine. Each job returns the text for the box.
 */
#include "passbook.h"

#include "clamp_delay.h"
#include "link/commands.h"
#include "link/printer_link.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zel::slips {
namespace {

// Passbooks are clamped after the same half second whatever the setting.
constexpr std::int16_t passbookClampDelay = 5;
// The LFs sent before ESC q releases the passbook.
constexpr int feedsBeforeRelease = 9;
// Passbook lines lie one head step apart, NAK 05 before each.
constexpr int lineStep = 0x05;

// The header and the first five entries. Each line gets its own NAK 05 before it.
constexpr std::array<const char *, 7> pageLines{
    "  DATE   TRANS   AMOUNT    BALANCE  TLR",  "---------------------------------------",
    "06/21/04  OPEN   $ 972.12  $ 972.12  jtr", "08/03/04  W/DL   $  25.00  $ 947.12  sah",
    "08/27/04  DEP    $ 322.54  $1269.66  frd", "09/19/04  W/DL   $ 783.73  $ 485.93  klv",
    "10/04/04  DEP    $1386.82  $1872.75  tav",
};

// The entries of lines 6 to 15; line 12 keeps its own spacing.
constexpr std::array<const char *, lastEntryLine - firstEntryLine + 1> entryTexts{
    "10/04/04  W/DL   $1000.07  $ 872.68  sac", "10/06/04  DEP    $1022.32  $1895.00  cac",
    "10/11/04  W/DL   $1100.02  $ 974.98  atc", "10/12/04  DEP    $ 345.55  $1104.53  tav",
    "10/20/04  W/DL   $ 444.43  $ 696.10  klv", "10/22/04  DEP    $ 884.39  $1580.49  frd",
    "10/25/04 W/DL    $1000.00  $ 580.49  tav", "10/26/04  DEP    $1000.00  $1580.49  tav",
    "10/27/04  W/DL   $   3.75  $1576.74  klv", "10/29/04  DEP    $ 610.26  $2187.00  tav",
};

// Only ASCII 0 to 9, whatever the locale.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading decimal number of `text` rounded half to even; saturates far
// outside 16 bits so that no run of digits can overflow.
std::int64_t roundedLeadingNumber(std::string_view text)
{
    // A long run of digits stops at 1,000,000,000. That value is outside int16, so
    // passbookLineNumber rejects it.
    constexpr std::int64_t saturation = 1'000'000'000;
    std::size_t at = 0;
    bool negative = false;
    // A single leading sign is accepted. Any other leading character gives 0.
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::int64_t whole = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        whole = std::min(whole * 10 + (text[at] - '0'), saturation);
    if (at < text.size() && text[at] == '.') {
        const std::string_view fraction = text.substr(at + 1);
        const std::size_t digits =
            std::find_if_not(fraction.begin(), fraction.end(), isDigit) - fraction.begin();
        const std::string_view fractionDigits = fraction.substr(0, digits);
        if (!fractionDigits.empty()) {
            const char first = fractionDigits.front();
            // The fraction is above half when it starts with 6 to 9, or with 5 followed by any
            // nonzero digit. Examples: "6.51" gives 7, and "7.5" gives 8 because 7 is odd.
            const bool aboveHalf = first > '5' || (first == '5' && fractionDigits.find_first_not_of('0', 1) !=
                                                                       std::string_view::npos);
            const bool half = first == '5' && !aboveHalf;
            // An exact half rounds to the even neighbour: "6.5" stays 6. A fraction below half, or
            // a missing fraction, leaves the whole part.
            if (aboveHalf || (half && whole % 2 == 1))
                ++whole;
        }
    }
    // The sign is applied after rounding the magnitude, so "-7.5" gives -8.
    return negative ? -whole : whole;
}

void startPassbook(PrinterLink &link)
{
    link.Transmit(clampDelayCommand(passbookClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(cmd::printMode(PrintMode::Normal));
}

// The passbook is released with ESC q, not with the end-of-slip select.
void releasePassbook(PrinterLink &link)
{
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(Bytes(feedsBeforeRelease, '\n'));
    link.Transmit(cmd::releasePaper());
}

} // namespace

std::optional<std::int16_t> passbookLineNumber(std::string_view boxText)
{
    const std::size_t first = boxText.find_first_not_of(' ');
    // A blank or all-space box starts at firstEntryLine.
    if (first == std::string_view::npos)
        return firstEntryLine;
    const std::int64_t number = roundedLeadingNumber(boxText.substr(first));
    if (number < std::numeric_limits<std::int16_t>::min() ||
        number > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    // Numbers above lastEntryLine wrap to firstEntryLine. Numbers below firstEntryLine, including
    // 0 from non-numeric text and negatives, are passed through.
    if (number > lastEntryLine)
        return firstEntryLine;
    return static_cast<std::int16_t>(number);
}

std::string nextEntryBoxText(std::int16_t line)
{
    // After lastEntryLine the box wraps back to firstEntryLine.
    const int next = line < lastEntryLine ? line + 1 : firstEntryLine;
    // Non-negative numbers get one leading blank: 7 gives " 7", -2 gives "-2".
    return next < 0 ? std::to_string(next) : " " + std::to_string(next);
}

std::string passbookPage(PrinterLink &link)
{
    startPassbook(link);
    for (const char *line : pageLines) {
        link.Transmit(cmd::nak(lineStep));
        link.Transmit(line + cmd::lineFeed());
    }
    releasePassbook(link);
    // The page job returns firstEntryLine as text without the leading blank.
    return std::to_string(firstEntryLine);
}

std::optional<std::string> passbookEntry(PrinterLink &link, std::string_view boxText)
{
    const std::optional<std::int16_t> line = passbookLineNumber(boxText);
    if (!line)
        return std::nullopt;
    startPassbook(link);
    // line + 1 pairs of NAK 05 and LF are sent. A negative line sends none.
    for (int step = 0; step <= *line; ++step) {
        link.Transmit(cmd::nak(lineStep));
        link.Transmit(cmd::lineFeed());
    }
    link.Transmit(cmd::nak(lineStep));
    // Text is printed only for lines from firstEntryLine to lastEntryLine. Lower lines get only
    // the feeds and the release.
    if (*line >= firstEntryLine && *line <= lastEntryLine)
        link.Transmit(entryTexts[*line - firstEntryLine] + cmd::lineFeed());
    releasePassbook(link);
    // The returned text is the next line to print, which the box can hold for the following entry.
    return nextEntryBoxText(*line);
}

Message passbookLineNumberMessage()
{
    return {"Enter the line number of the entry, from 6 to 15.", "Single Entry", MessageIcon::Exclamation,
            MessageButtons::Ok};
}

} // namespace zel::slips
