// "Download Two-Color Logos": prepares a two-colour printer for the
// two-colour samples. After the operator confirms the flash erase it switches
// legacy colorization off, stores the current model's logo files under fixed
// logo numbers, sends the model's GS 8B step and colorization settings,
// stores the signature logo 32 and sends the monochrome logo bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zel {

class BusyPointer;
class PrinterLink;
struct GlobalDefs;

struct TwoColourLogoServices
{
    PrinterLink &link;
    BusyPointer &hourglass;
    // Asks the operator and erases the flash; true when the printer answered.
    std::function<bool()> eraseFlash;
    // Sends 1D 23 code and the file; reports a file it cannot read itself.
    std::function<void(const std::string &path, std::uint8_t code)> downloadLogo;
    // Sends the logo bitmap named by sLogoFile.
    std::function<void()> openlogo;
    // The full path of a file of the program's Logo folder.
    std::function<std::string(const std::string &name)> logoPath;
};

// Runs the download for the current model. Returns false, having sent only
// 1D 22 31 and changed nothing, when the erase was declined or not answered.
// On a full run bSignatureLogo is true and sLogoFile names the mono bitmap.
bool downloadTwoColourLogos(const TwoColourLogoServices &services, GlobalDefs &defs);

} // namespace zel
