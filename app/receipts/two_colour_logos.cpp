/*
 * Runs the two-colour logo download in a fixed order. It sends gsQuoteOne, asks for the flash
 * erase, then turns legacy colorization off. Next it stores the logos of the first modelLogos row
 * whose flag is set in defs, followed by that row's GS 8B step and colorization settings. It
 * finishes with the signature logo and the mono logo bitmap. Printer access and the operator
 * dialogs come in through TwoColourLogoServices.
 */
#include "two_colour_logos.h"

#include "legacy_colorization.h"
#include "link/busy_pointer.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/global_defs.h"

#include <vector>

namespace zel {
namespace {

struct StoredLogo
{
    const char *file;
    std::uint8_t code;
};

// The logo files of a model family, in download order, and the steps that
// follow them.
struct ModelLogos
{
    std::vector<bool GlobalDefs::*> models; // the row applies when one of these flags is set
    std::vector<StoredLogo> logos;
    // When set, sendGs8BStep follows the logo downloads.
    bool gs8BStep;
    // Only the L410 row sets this.
    bool colorizationSettings;
};

// Rows are tried in order and the first with any flag set wins. The L410 row stores one file under
// both 240 and 244.
const std::vector<ModelLogos> modelLogos = {
    {{&GlobalDefs::bModelK350, &GlobalDefs::bModelK370, &GlobalDefs::bModelRQ120},
     {{"haldovane_14.lgo", 14}, {"haldovanewm_13.lgo", 13}},
     true,
     false},
    {{&GlobalDefs::bModelK310, &GlobalDefs::bModelRQ140}, {{"j4_grocery_1_Mod.lgo", 1}}, false, false},
    {{&GlobalDefs::bModelK330, &GlobalDefs::bModelRQ130},
     {{"VO396Light.lgo", 15}, {"VeskOrranCoup.lgo", 16}, {"VeskOrranWatermark1.lgo", 13}},
     true,
     false},
    {{&GlobalDefs::bModelL410},
     {{"Zel Logo Color.lgo", 240},
      {"margin3.lgo", 242},
      {"bankingCoupfix.lgo", 243},
      {"Zel Logo Color.lgo", 244}},
     true,
     true},
};

const StoredLogo signatureLogo = {"signature_0.lgo", 32};

// 150 tenths is a 15 second wait; settingsRestart's 100 is 10 seconds.
constexpr std::int32_t gs8BWait = 150;        // tenths of a second
constexpr std::int32_t settingsRestart = 100; // tenths of a second

const ModelLogos *logosOfModel(const GlobalDefs &defs)
{
    for (const ModelLogos &row : modelLogos)
        for (bool GlobalDefs::*flag : row.models)
            if (defs.*flag)
                return &row;
    // When no flag is set, the caller skips the model steps but still stores the signature logo.
    return nullptr;
}

void sendGs8BStep(PrinterLink &link, BusyPointer &hourglass)
{
    HourglassHold hold(hourglass);
    link.Transmit(cmd::justify(Justification::Centre, ParameterForm::Digit));
    link.Transmit(cmd::gs8B(0x0D, 0x45, 0x17));
    link.WaitTime(gs8BWait);
    link.Transmit(cmd::justify(Justification::Left, ParameterForm::Digit));
}

// The L410's own colorization settings, applied by the reset.
void sendColorizationSettings(PrinterLink &link, BusyPointer &hourglass)
{
    link.Transmit(cmd::colorizationSetting(0x16, 0x01, hex("E0 20")));
    link.Transmit(cmd::colorizationSetting(0x16, 0x02, hex("A0 30")));
    link.Transmit(cmd::colorizationSetting(0x16, 0x03, hex("01 07 01")));
    link.Transmit(cmd::colorizationSetting(0x16, 0x04, hex("30 A0")));
    link.Transmit(cmd::reset());
    // The hold is taken after reset goes out, so it spans only the restart wait.
    HourglassHold hold(hourglass);
    link.WaitTime(settingsRestart);
}

} // namespace

bool downloadTwoColourLogos(const TwoColourLogoServices &services, GlobalDefs &defs)
{
    // Sent before the operator is asked, so it goes out even when the erase is declined.
    services.link.Transmit(cmd::gsQuoteOne());
    if (!services.eraseFlash())
        return false;

    disableLegacyColorization(services.link, services.hourglass);

    const ModelLogos *model = logosOfModel(defs);
    if (model) {
        for (const StoredLogo &logo : model->logos)
            services.downloadLogo(services.logoPath(logo.file), logo.code);
        if (model->gs8BStep)
            sendGs8BStep(services.link, services.hourglass);
        if (model->colorizationSettings)
            sendColorizationSettings(services.link, services.hourglass);
    }

    services.downloadLogo(services.logoPath(signatureLogo.file), signatureLogo.code);
    defs.bSignatureLogo = true;

    // openlogo sends the bitmap named by sLogoFile, so the path must be set first. oemEdition
    // picks which of the two files it names.
    defs.sLogoFile = services.logoPath(oemEdition(defs) ? "MorvanMono1.bmp" : "Zel Logo Mono65.bmp");
    services.openlogo();
    return true;
}

} // namespace zel
