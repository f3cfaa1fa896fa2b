/*
 * Runs one read, flip and print cycle on the slip station: it purges input, sends a MICR read,
 * waits for a status byte, then reads the MICR line. A missing or non-zero status ends the cycle
 * early with a prompt. Otherwise the model taken from the defs picks the branch: endorse the back,
 * flip, print the face in column groups, then print the MICR data on the end-slip station,
 * reinitialize and purge.
 */
#include "read_flip_print.h"

#include "check_face_columns.h"
#include "endorsement.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "micr_read.h"
#include "micr_reply.h"
#include "micr_status.h"
#include "shell/global_defs.h"

namespace zel::slips {
namespace {

constexpr int lineFeedsAfterLine = 5;

enum class FlipBranch { K310, K320, None };

// Matching is exact and case-sensitive, so "k310" or "K310 " falls to None and the cycle stops
// after the read.
FlipBranch branchOf(const std::string &sModelName)
{
    if (sModelName == "K310" || sModelName == "RQ140")
        return FlipBranch::K310;
    if (sModelName == "K320")
        return FlipBranch::K320;
    return FlipBranch::None;
}

// The space left above the endorsement on the back of the check.
void feedToEndorsement(PrinterLink &link)
{
    link.Transmit(cmd::lineFeed() + cmd::lineFeed() + cmd::feedDots(0x0E));
}

// The endorsement on the back of the check, before the flip.
void endorseK310(PrinterLink &link, bool partnerEdition)
{
    feedToEndorsement(link);
    printFrankingLines(link, partnerEdition);
}

void endorseK320(PrinterLink &link)
{
    feedToEndorsement(link);
    printEndorsementLines(link, {});
}

void flipForTheFace(PrinterLink &link)
{
    // The flip goes first, and the reverse feed after it sets the position from which printFace or
    // printOlderFace starts.
    link.Transmit(cmd::flipCheck());
    link.Transmit(cmd::escDc2());
    link.Transmit(cmd::reverseFeedLines(0x03));
}

void printFace(PrinterLink &link)
{
    printColumns(link, columnGroupA());
    link.Transmit(cmd::reverseFeedLines(0x09));
    printColumns(link, columnGroupB());
}

// Older K320 firmware takes the face text in other columns.
void printOlderFace(PrinterLink &link)
{
    printColumns(link, columnGroupC());
    link.Transmit(cmd::reverseFeedLines(0x14));
    printColumns(link, columnGroupD());
}

// The firmware version is compared as text, by character codes.
bool olderFirmware(const Bytes &sFirmwareVersion)
{
    // Byte-wise ordering: "2.40" and an empty version count as older, while "2.41" and "2.5" do
    // not, since '5' is above '4'.
    return sFirmwareVersion < Bytes("2.41");
}

void printMicrDataAndEnd(PrinterLink &link, const Bytes &line)
{
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
    link.Transmit(cmd::rotateClockwise(false));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::upsideDown(false));
    link.Transmit(cmd::dle());
    printMicrData(link, line, lineFeedsAfterLine);
    link.Transmit(cmd::initialize());
    link.PurgeInComm();
}

} // namespace

FlipCycleModel flipCycleModel(const GlobalDefs &defs)
{
    return {defs.sModelName, oemEditionButRQ120(defs), defs.sFirmwareVersion};
}

void readFlipPrint(PrinterLink &link, Prompter &prompter, const GlobalDefs &defs)
{
    // Purging first means the status byte waited for below can only come from this read.
    link.PurgeInComm();
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::micrRead());

    const std::optional<std::uint8_t> status = readMicrStatus(link, flipCycleStatusWaitMs);
    if (!status) {
        link.Transmit(cmd::slipEnd());
        prompter.show(micrNoAnswerMessage());
        return;
    }
    if (const auto message = micrStatusMessage(*status)) {
        prompter.show(*message);
        link.Transmit(cmd::selectStation(StationSelect::EndSlip));
        return;
    }
    const Bytes line = readMicrLine(link, MicrSymbols::AsSent);
    // An incomplete line is only reported; the cycle still endorses, flips and prints it.
    if (!micrLineComplete(line))
        prompter.show(micrIncompleteMessage());

    const FlipCycleModel model = flipCycleModel(defs);
    switch (branchOf(model.sModelName)) {
    case FlipBranch::K310:
        endorseK310(link, model.partnerEdition);
        flipForTheFace(link);
        printFace(link);
        break;
    case FlipBranch::K320:
        endorseK320(link);
        flipForTheFace(link);
        if (olderFirmware(model.sFirmwareVersion))
            printOlderFace(link);
        else
            printFace(link);
        break;
    // Other models stop here, so neither the MICR data nor the initialize and purge of
    // printMicrDataAndEnd are sent.
    case FlipBranch::None:
        return;
    }
    printMicrDataAndEnd(link, line);
}

} // namespace zel::slips
