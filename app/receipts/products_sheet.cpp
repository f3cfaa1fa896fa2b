/*
 * Sends the "Products" sample sheet: the stored logo, a heading, one entry per printer model with
 * its features, two selling lines and the slogan, then a name line. Two fixed model tables feed
 * sendModelEntries, and oemEdition picks the partner table. The OEM edition also keeps the heading
 * centred without an indent and leaves out the contact block. Most commands and lines go out in
 * their own transmit, though a few writes join a mode or justification with a line. The sheet ends
 * with feeds, a partial cut, a drawer kick and escBel.
 */
#include "products_sheet.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "print_logo.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

#include <string_view>
#include <vector>

namespace zel {
namespace {

// One model: its name line and the feature lines printed under it.
struct ModelEntry
{
    std::string_view entry; // three blanks and the model name
    std::vector<std::string_view> features;
};

const std::vector<ModelEntry> makerModels = {
    {"   K340", {"Single Station"}},
    {"   K350", {"Single Station", "Two-Color"}},
    {"   K360", {"Single Station", "High-Speed"}},
    {"   K370", {"Single Station", "Two-Color", "High-Speed"}},
    {"   K310", {"Thermal/Impact Hybrid", "Two-Color", "High-Speed"}},
    {"   K330/L410", {"Thermal/Impact Hybrid", "Two-Color", "High-Speed", "Narrow Footprint"}},
};

const std::vector<ModelEntry> partnerModels = {
    {"   RQ110", {"Single Station"}},
    {"   RQ120", {"Single Station", "Two-Color", "High-Speed"}},
    {"   RQ130", {"Thermal/Impact Hybrid", "Two-Color", "High-Speed", "Narrow Footprint"}},
    {"   RQ140", {"Thermal/Impact Hybrid", "Two-Color", "High-Speed"}},
};

constexpr std::string_view heading = "Thermal Printers";
constexpr std::string_view headingIndent = "   ";
constexpr std::string_view featureIndent = "         ";
// Line width for the two contact columns; twoColumns throws when both texts together reach 44
// characters.
constexpr std::size_t contactWidth = 44;

// Per model, the name prints double high and wide with two feeds after it, and each feature prints
// double high on its own line. Two more feeds then separate it from the next model. Double high
// stays in force after the last model.
void sendModelEntries(PrinterLink &link, const std::vector<ModelEntry> &models)
{
    for (const ModelEntry &model : models) {
        link.Transmit(cmd::printMode(PrintMode::DoubleHighWide));
        link.Transmit(textLine(model.entry, 2));
        link.Transmit(cmd::printMode(PrintMode::DoubleHigh));
        for (std::string_view feature : model.features)
            link.Transmit(textLine(std::string(featureIndent) + std::string(feature)));
        link.Transmit(lineFeeds(2));
    }
}

// Each of the three lines carries its own left-justify command in the same write. "In North
// America" (16) and "In Europe" (9) leave 19 blanks in the 44 columns.
void sendContactLines(PrinterLink &link)
{
    const Bytes left = cmd::justify(Justification::Left);
    link.Transmit(left + textLine(twoColumns("In North America", "In Europe", contactWidth)));
    link.Transmit(left + textLine(twoColumns("Call:", "Call:", contactWidth)));
    link.Transmit(left +
                  textLine(twoColumns(maker::telephoneNorthAmerica, maker::telephoneEurope, contactWidth)));
}

} // namespace

void barCode(PrinterLink &link, const GlobalDefs &defs)
{
    const bool oem = oemEdition(defs);
    PrintLogo(link, defs);
    link.Transmit(cmd::feedDots(0x32));
    link.Transmit(centredDigit());
    link.Transmit(cmd::printMode(PrintMode::DoubleHighWide));
    // The OEM heading stays centred from the centredDigit above. The maker's heading is
    // left-justified and indented three blanks instead. Both end with three feeds.
    if (oem) {
        link.Transmit(textLine(heading, 3));
    } else {
        link.Transmit(cmd::justify(Justification::Left, ParameterForm::Digit));
        link.Transmit(textLine(std::string(headingIndent) + std::string(heading), 3));
    }

    // The model entries print left-justified whichever heading form went before.
    link.Transmit(cmd::justify(Justification::Left, ParameterForm::Digit));
    sendModelEntries(link, oem ? partnerModels : makerModels);

    link.Transmit(cmd::feedDots(0x1E));
    // Print mode goes back to normal here; the model entries left it double high.
    link.Transmit(cmd::printMode(PrintMode::Normal) + centredDigit() + textLine("Easy to load"));
    link.Transmit(centredDigit() + textLine("Easy to use"));
    link.Transmit(cmd::feedDots(0x28));
    link.Transmit(centredDigit() + textLine(maker::slogan));
    link.Transmit(cmd::lineFeed());

    // Only the maker's edition follows the name with normal mode, a feedDots of 0x3C and the three
    // contact lines.
    if (oem) {
        link.Transmit(centredDigit() + cmd::printMode(PrintMode::DoubleWide) + textLine(maker::partnerName));
    } else {
        link.Transmit(centredDigit() + cmd::printMode(PrintMode::DoubleWide) + textLine(maker::name));
        link.Transmit(cmd::printMode(PrintMode::Normal) + cmd::lineFeed());
        link.Transmit(cmd::feedDots(0x3C));
        sendContactLines(link);
    }

    // The ending: seven line feeds, a partial cut, a drawer kick with 0x32 and escBel, each in its
    // own transmit.
    link.Transmit(cmd::feedLines(7));
    link.Transmit(cmd::partialCut());
    link.Transmit(cmd::drawerKick(0x32));
    link.Transmit(cmd::escBel());
}

} // namespace zel
