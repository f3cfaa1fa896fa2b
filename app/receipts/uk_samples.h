// The UK edition's samples on model K310, run by the four retail buttons in
// place of their usual documents: a logo download, a logo print, a
// postage-paid slip and a fishing-licence slip ending with a band-printed
// picture. Files come from the Logo folder of the program's folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zel {

class PrinterLink;
class Prompter;

// Stores a logo download file under a logo number, reporting a missing file itself.
using LogoDownload = std::function<void(const std::string &path, std::uint8_t code)>;

// Stores "BKQLogo.lgo" as logo 240 and "QLQLTLogo.lgo" as logo 242.
void DownloadUkLogos(const LogoDownload &DownloadLogo, const std::string &programFolder);
// Prints stored logo 240.
void PrintUkLogo(PrinterLink &link);
void PrintUkPostageSlip(PrinterLink &link);
// A picture that cannot be printed is reported in a box; the slip still ends.
void PrintUkLicenceSlip(PrinterLink &link, Prompter &prompter, const std::string &programFolder);

} // namespace zel
