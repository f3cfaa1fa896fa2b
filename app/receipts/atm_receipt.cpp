/*
 * Sends the ATM balance receipt one command or line at a time: a centred double-size heading,
 * left-justified small-font account and balance lines, a contact block, closing lines, then the
 * end sequence. In the OEM edition the maker's address becomes the partner's name. When
 * oemEditionButRQ120 holds, the phone and fax block becomes a single contact line.
 */
#include "atm_receipt.h"

#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

#include <string_view>

namespace zel {
namespace {

constexpr std::string_view accountLine = "ACCOUNT NO.          ->      0123456000";
constexpr std::string_view balanceLine = "CURRENT BALANCE      ->      $100000";
constexpr std::string_view partnerContactLine = "Phone or Fax with questions";
constexpr std::string_view greeting = ": HAVE A NICE DAY :";
constexpr std::string_view dashes = "-- -- -- -- -- -- -- -- -- -- --";
constexpr std::string_view qualityNote = "CHECK PRINT QUALITY ON RECEIPT";
constexpr std::string_view telephoneIndent = "  ";
constexpr std::string_view faxIndent = "    ";

void sendHeader(PrinterLink &link, const GlobalDefs &defs)
{
    if (oemEdition(defs)) {
        link.Transmit(textLine(maker::partnerName));
        return;
    }
    link.Transmit(textLine(maker::name));
    link.Transmit(textLine(maker::street));
    link.Transmit(textLine(maker::suite));
    // Town, state and postcode go out in one transmit.
    link.Transmit(textLine(maker::town) + textLine(maker::state) + textLine(maker::postcode));
}

void sendContact(PrinterLink &link, const GlobalDefs &defs)
{
    // This test differs from the oemEdition test of the heading, so the heading and the contact
    // block can change independently.
    if (oemEditionButRQ120(defs)) {
        link.Transmit(textLine(partnerContactLine, 2));
        return;
    }
    link.Transmit(textLine("PHONE"));
    link.Transmit(textLine(std::string(telephoneIndent) + std::string(maker::telephone)));
    link.Transmit(textLine("FAX"));
    link.Transmit(textLine(std::string(faxIndent) + std::string(maker::fax)));
    link.Transmit(cmd::lineFeed());
}

} // namespace

void ATMrecpt(PrinterLink &link, const GlobalDefs &defs)
{
    link.Transmit(centredDigit());
    link.Transmit(preparedStrings().sDblHighWide);
    sendHeader(link, defs);

    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(cmd::printMode(PrintMode::SmallFont) + cmd::lineFeed());
    link.Transmit(textLine(accountLine));
    link.Transmit(cmd::lineFeed());
    link.Transmit(textLine(balanceLine));
    link.Transmit(cmd::lineFeed());
    sendContact(link, defs);

    link.Transmit(textLine(greeting));
    link.Transmit(cmd::lineFeed());
    link.Transmit(textLine(dashes));
    link.Transmit(textLine(qualityNote));
    link.Transmit(textLine(dashes));

    // The end sequence turns rotation off, feeds six lines, makes a partial cut, sets normal print
    // mode and initializes the printer.
    link.Transmit(cmd::rotateClockwise(false, ParameterForm::Digit));
    link.Transmit(cmd::feedLines(6) + cmd::partialCut() + cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::initialize());
}

} // namespace zel
