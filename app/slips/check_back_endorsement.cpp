/*
 * Prints the endorsement on the back of a check in the slip station, with an optional MICR line,
 * and then waits on the paper sensor before ending the slip. FullCycle reads the MICR status and
 * line first and stores the line in defs.sMicrLine. It then calls micrEndorseL410, which prints
 * that stored line, so the write has to come before the call. micrEndorseL410 sends the clamp
 * delay, the station and the position command, then the rows, the MICR line and the sensor poll.
 * Each row and command is its own Transmit call.
 */
#include "check_back_endorsement.h"

#include "clamp_delay.h"
#include "endorsement.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "link/timer_waits.h"
#include "micr_read.h"
#include "micr_reply.h"
#include "micr_status.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

#include <string_view>

namespace zel::slips {
namespace {

constexpr std::uint8_t paperStatusBit6 = 0x40;
// The MICR line is printed right-justified behind blanks up to this length.
constexpr std::size_t micrLinePadLength = 11;

// Blanks before each printed row. The L410 set is three blanks deeper than the other set in every
// row, for example 13 against 10 for the first line.
struct EndorsementIndents
{
    std::size_t endorsementLine;
    std::size_t forDepositOnly;
    std::size_t maker;
    std::size_t bank;
    std::size_t micrData;
};

constexpr EndorsementIndents l410Indents{13, 20, 24, 14, 23};
constexpr EndorsementIndents otherIndents{10, 17, 21, 11, 20};
// Used only for the partner's name, which is printed on an RQ130 that is not also flagged as an
// L410.
constexpr std::size_t partnerIndent = 18;

Bytes indented(std::size_t blanks, std::string_view text)
{
    return Bytes(blanks, ' ') + Bytes(text);
}

void printEndorsementRows(PrinterLink &link, const GlobalDefs &defs)
{
    const EndorsementIndents &indents = defs.bModelL410 ? l410Indents : otherIndents;
    const Bytes lf = cmd::lineFeed();
    // bModelL410 takes precedence: with both flags set, the L410 indents and the maker's own name
    // are used.
    const Bytes makerLine = !defs.bModelL410 && defs.bModelRQ130 ? indented(partnerIndent, maker::partnerName)
                                                                 : indented(indents.maker, maker::name);
    // Each of the first three rows is one write: the text, an LF and a NAK with its own parameter.
    // The bank row ends with two LFs and no NAK.
    link.Transmit(indented(indents.endorsementLine, endorsementLine1) + lf + cmd::nak(0x0B));
    link.Transmit(indented(indents.forDepositOnly, forDepositOnly) + lf + cmd::nak(0x09));
    link.Transmit(makerLine + lf + cmd::nak(0x09));
    link.Transmit(indented(indents.bank, bankName) + lf + lf);
}

void printMicrLine(PrinterLink &link, const GlobalDefs &defs)
{
    const EndorsementIndents &indents = defs.bModelL410 ? l410Indents : otherIndents;
    link.Transmit(indented(indents.micrData, "MICR Data:") + cmd::lineFeed());
    link.Transmit(cmd::justify(Justification::Right));
    // Pads short lines on the left with blanks, one write per blank. A 7-character line gets 4
    // blanks; a line of 11 or more characters gets none.
    for (std::size_t length = defs.sMicrLine.size(); length < micrLinePadLength; ++length)
        link.Transmit(" ");
    link.Transmit(defs.sMicrLine + cmd::lineFeed());
}

enum class PollEnd { Clear, NoFirstAnswer, Silent };

// Asks for the paper sensor status until bit 6 is clear, sending DC4 02
// after every answer that has it set, however long the slip stays in; only a
// printer that stops answering ends it early. The first answer only ends the
// wait.
PollEnd pollPaperSensor(PrinterLink &link)
{
    // Unread input is dropped before every request, so that a stale byte is not taken as the
    // answer to this one.
    link.PurgeInComm();
    link.Transmit(cmd::paperSensorStatus());
    if (!waitForReply(link, paperStatusWaitMs))
        return PollEnd::NoFirstAnswer;
    for (;;) {
        link.PurgeInComm();
        link.Transmit(cmd::paperSensorStatus());
        const std::optional<std::uint8_t> status = awaitReplyByte(link, paperStatusWaitMs);
        if (!status)
            return PollEnd::Silent;
        if ((*status & paperStatusBit6) == 0)
            return PollEnd::Clear;
        // There is no retry limit: as long as the printer keeps answering with bit 6 set, the loop
        // keeps sending DC4 02 and asking again.
        link.Transmit(cmd::dc4(0x02));
    }
}

} // namespace

Message paperStatusSilentMessage()
{
    return {"The printer stopped answering the paper status request.\nCheck the printer and its connection.",
            "Printer Status", MessageIcon::Exclamation, MessageButtons::Ok};
}

// The same sequence runs for every model. Only the position command and the indents depend on
// bModelL410.
void micrEndorseL410(EndorsementServices services)
{
    PrinterLink &link = services.link;
    const GlobalDefs &defs = services.defs;
    link.PurgeInComm();
    link.Transmit(clampDelayCommand(defs.iClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(defs.bModelL410 ? cmd::nak(0x0D) : cmd::gsDc4(0x03));
    link.Transmit(cmd::justify(Justification::Left));
    printEndorsementRows(link, defs);
    // With an empty sMicrLine, neither the "MICR Data:" heading nor the padding is sent.
    if (!defs.sMicrLine.empty())
        printMicrLine(link, defs);
    // Switches back to left justification after the right-justified MICR line.
    link.Transmit(cmd::justify(Justification::Left));

    // In every case the slip end command is sent last. Only a clear sensor adds the end-of-slip
    // station select first, and a silent printer shows its box before the slip end.
    switch (pollPaperSensor(link)) {
    case PollEnd::Clear:
        link.Transmit(cmd::selectStation(StationSelect::EndSlip));
        break;
    case PollEnd::NoFirstAnswer:
        break;
    case PollEnd::Silent:
        services.prompter.show(paperStatusSilentMessage());
        break;
    }
    link.Transmit(cmd::slipEnd());
}

// Any status byte that arrives lets the cycle go on to read and endorse, even an error status (its
// box is shown first). Only a missing byte stops it.
void FullCycle(EndorsementServices services)
{
    PrinterLink &link = services.link;
    requestMicrRead(link, services.defs.iClampDelay);

    const std::optional<std::uint8_t> status = readMicrStatus(link, readEndorseStatusWaitMs);
    if (!status) {
        link.Transmit(cmd::slipEnd());
        services.prompter.show(micrNoAnswerMessage(MicrBoxWording::ReadAndEndorse));
        return;
    }
    if (const auto message = micrStatusMessage(*status, MicrBoxWording::ReadAndEndorse))
        services.prompter.show(*message);
    // The line is stored unmapped before micrEndorseL410 prints it. An overlong reply leaves it
    // empty, so the incomplete warning is shown and the endorsement is printed without a MICR
    // line.
    services.defs.sMicrLine = readMicrLine(link, MicrSymbols::AsSent);
    if (!micrLineComplete(services.defs.sMicrLine))
        services.prompter.show(micrIncompleteMessage());
    micrEndorseL410(services);
}

} // namespace zel::slips
