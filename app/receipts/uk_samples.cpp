/*
 * Sends the UK edition's sample documents, each as a fixed series of commands and text lines over
 * the printer link. The logo print and the postage slip select logo numbers that DownloadUkLogos
 * stores, so they print only what an earlier download put in the printer. The licence slip selects
 * the slip station and prints its lines. It then prints a picture file in bands and ends the slip.
 * Any failure text from the picture print is shown through the prompter.
 */
#include "uk_samples.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "mono_bitmap_bands.h"
#include "receipt_text.h"
#include "shell/logo_file.h"
#include "shell/program_version.h"

#include <string_view>

namespace zel {
namespace {

// The pound sign in the printer's code page.
const Bytes pound = hex("9C");

// Shared left margins for slip lines built from pieces, so they line up with the literal lines
// beside them.
constexpr std::string_view slipIndent = "                       ";
constexpr std::string_view licenceIndent = "                            ";

// The logo DownloadUkLogos stores first.
constexpr int ukLogo = 240;

void sendLicenceLines(PrinterLink &link)
{
    for (std::string_view line : {"                               EIGHT DAY ROD FISHING LICENCE",
                                  "                            VALID FROM      06:00:00   4 OCT 2004",
                                  "                            VALID TO        18:00:00  11 OCT 2004",
                                  "                            TIME OF ISSUE:  14:20:01  17 AUG 2004"})
        link.Transmit(textLine(line, 2));
}

void sendHolder(PrinterLink &link)
{
    link.Transmit(textLine(std::string(licenceIndent) + "ISSUED TO:", 2));
    for (std::string_view line : {"                                      SIR WYLD QUARNE",
                                  "                                      4 MILL LANE",
                                  "                                      UPPER ASHCOMBE",
                                  "                                      NORTHSHIRE",
                                  "                                      NS7 2QD"})
        link.Transmit(textLine(line));
    link.Transmit(textLine(std::string(33, ' ') + "DATE OF BIRTH  12/03/1961", 4));
}

} // namespace

void DownloadUkLogos(const LogoDownload &DownloadLogo, const std::string &programFolder)
{
    // The first number is ukLogo, which PrintUkLogo and PrintUkPostageSlip print; no function in
    // this file prints 242.
    DownloadLogo(logoFilePath(programFolder, "BKQLogo.lgo"), ukLogo);
    DownloadLogo(logoFilePath(programFolder, "QLQLTLogo.lgo"), 242);
}

void PrintUkLogo(PrinterLink &link)
{
    link.Transmit(cmd::gsA1());
    link.Transmit(storedLogo(ukLogo));
}

void PrintUkPostageSlip(PrinterLink &link)
{
    link.Transmit(cmd::gs99(0x01, 0xF2, 0x90, 0x00));
    link.Transmit(cmd::nak(0x0D));
    link.Transmit(cmd::printMode(PrintMode::DoubleHighEmphasized));
    link.Transmit(textLine(std::string(slipIndent) + "POSTAGE  PAID     UK"));
    link.Transmit(cmd::printMode(PrintMode::DoubleHigh));
    // The pound sign goes in as its code-page byte between the text pieces. Only the last piece is
    // ended as a line, so the whole thing prints as one line.
    link.Transmit(Bytes(slipIndent) + "23/06/04 " + pound + textLine("4.05 FELO1"));
    link.Transmit(textLine(std::string(slipIndent) + "901777     1-42590-1"));
    link.Transmit(cmd::nak(0x0D));
    link.Transmit(cmd::gs99(0x00, 0x00, 0x00, 0x00));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    // The bar code layout is set before the symbol: centred, readable text above, then height and
    // width.
    link.Transmit(cmd::justify(Justification::Centre, ParameterForm::Digit));
    link.Transmit(cmd::hriPosition(HriPosition::Above));
    link.Transmit(cmd::barCodeHeight(0x43));
    link.Transmit(cmd::barCodeWidth(0x04));
    // Start C, then the digit pairs 05 11 11 12 88 17 10 39 10 of code set C.
    // The printer counts the announced ten data bytes across writes, so the
    // split changes nothing on paper; it stays so that recordings of this
    // sample keep their writes as they have always been.
    const Bytes symbol = cmd::barCodeCode128(hex("69 05 0B 0B 0C 58 11 0A 27 0A"));
    link.Transmit(symbol.substr(0, 5));
    link.Transmit(symbol.substr(5, 6));
    link.Transmit(symbol.substr(11));
    link.Transmit(cmd::nak(0x0D));
    link.Transmit(cmd::gs99(0x00, 0x00, 0x00, 0x00));
    // The slip ends with the stored logo, centred.
    link.Transmit(cmd::gsA1());
    link.Transmit(cmd::nak(0x0A));
    link.Transmit(cmd::justify(Justification::Centre, ParameterForm::Digit));
    link.Transmit(storedLogo(ukLogo));
}

void PrintUkLicenceSlip(PrinterLink &link, Prompter &prompter, const std::string &programFolder)
{
    link.Transmit(cmd::clampDelay(0x10, 0x10));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    sendLicenceLines(link);
    // The duty line is built across three transmits: the label with no line end, then the
    // emphasized price, then normal mode with two line feeds that end it.
    link.Transmit(Bytes(licenceIndent) + "DUTY PAID             ");
    link.Transmit(cmd::printMode(PrintMode::Emphasized) + pound + "4.09");
    link.Transmit(cmd::printMode(PrintMode::Normal) + lineFeeds(2));
    sendHolder(link);
    const std::string picture = logoFilePath(programFolder, "QuarneMonoSmall.b2a");
    // The box is shown only when PrintMonoBmp returns a text; otherwise nothing is reported.
    if (const std::optional<std::string> problem = PrintMonoBmp(link, picture))
        prompter.show(Message{"The picture could not be printed.\n" + *problem, programTitle,
                              MessageIcon::Exclamation});
    // Runs on either path after the picture. It closes the slip that the station selection at the
    // top started.
    link.Transmit(cmd::formFeed() + cmd::selectStation(StationSelect::EndSlip));
}

} // namespace zel
