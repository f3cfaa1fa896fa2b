/*
 * Sends the endorsement lines at a fixed indent, one write per line. There are two layouts: one
 * with a caller-supplied insert after the first line, and a franking layout that spaces lines
 * differently and can show the partner's name.
 */
#include "endorsement.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/maker_texts.h"

namespace zel::slips {
namespace {

constexpr std::size_t endorsementIndent = 31;
constexpr std::size_t frankingIndent = 33;

} // namespace

void printEndorsementLines(PrinterLink &link, const Bytes &afterFirstLine)
{
    const Bytes indent(endorsementIndent, ' ');
    const Bytes lf = cmd::lineFeed();
    // afterFirstLine goes into the same write, after the two LFs. MICRendorse passes a dot feed
    // here.
    link.Transmit(indent + Bytes(endorsementLine1) + lf + lf + afterFirstLine);
    link.Transmit(indent + Bytes(forDepositOnly) + lf);
    link.Transmit(indent + Bytes(maker::name) + lf);
    link.Transmit(indent + Bytes(bankName) + lf);
    link.Transmit(indent + Bytes(accountLine) + lf);
}

void printFrankingLines(PrinterLink &link, bool withPartnerName)
{
    const Bytes indent(frankingIndent, ' ');
    const Bytes lf = cmd::lineFeed();
    link.Transmit(indent + Bytes(endorsementLine1) + lf + lf);
    link.Transmit(indent + Bytes(forDepositOnly) + lf + lf);
    // The partner's name is followed by one LF and the maker's by two, so the partner block comes
    // out one line shorter.
    link.Transmit(withPartnerName ? indent + Bytes(maker::partnerName) + lf
                                  : indent + Bytes(maker::name) + lf + lf);
    link.Transmit(cmd::nak(0x06));
    link.Transmit(indent + Bytes(bankName) + lf);
    link.Transmit(indent + Bytes(accountLine) + lf + lf);
}

} // namespace zel::slips
