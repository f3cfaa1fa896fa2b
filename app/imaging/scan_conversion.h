// The scan file and its conversion into side image files: one grey bitmap per
// image of the scan file, "temp 1.bmp", "temp 2.bmp", ... in file order.
#pragma once

#include "image_folder.h"
#include "shown_scan.h"
#include "status_list.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zel::imaging {

// The largest scan file read back, the most directories walked in one scan
// (a check has two sides), and the most bytes of side image files one scan
// writes (a check side of 1104 x 576 takes 622 KiB).
inline constexpr std::uint64_t scanFileLimit = 64ull << 20;
inline constexpr int maxScanImages = 16;
inline constexpr std::uint64_t sideImageBudget = 64ull << 20;

// One image of the scan file, its pixels rows top to bottom.
struct ScanImage
{
    int number = 0; // among the images handed over, from 1
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::string_view pixels;
};

struct ScanWalk
{
    int images = 0;            // images handed over
    bool widthRefused = false; // stopped at a width that is not a multiple of 4
    std::uint32_t width = 0;   // of the last image handed over
    std::uint32_t length = 0;
    std::optional<std::string> micrText; // tag 65002 of the last directory that has one
};

enum class WalkExtent { AllDirectories, FirstDirectory };

// Walks the directories of a scan file and hands each readable image to
// onImage, which returns false to end the walk. An image that cannot be read
// is reported and passed over; whatever stops the walk is reported too. At
// most maxScanImages directories are walked.
ScanWalk walkScanFile(std::string_view file, StatusList &status,
                      const std::function<bool(const ScanImage &)> &onImage,
                      WalkExtent extent = WalkExtent::AllDirectories);

// What the window shows after a conversion.
struct ConversionResult
{
    int sideCount = 0;       // side image files made
    bool showImage = false;  // size the picture by width x length and show shownFile
    std::uint32_t width = 0; // of the last image converted
    std::uint32_t length = 0;
    std::string shownFile;               // a name in the image folder
    std::optional<std::string> micrText; // bytes of the MICR line, its NUL left out
    bool stopped = false;                // stopped on request; no side image file is left
};

// The scan shown after a conversion: its side images, side 1 when the
// conversion shows a picture, and the size of the last image converted.
ShownScan shownAfter(const ConversionResult &result);

// Runs after each band of a file written (a megabyte of the scan file, or of
// the rows of a side image), so the window's events are not held up by a
// large scan or by many sides; returns false to stop the writing.
using BetweenBands = std::function<bool()>;

// Writes the received scan to the scan file, replacing the old one. False
// when it cannot be written (reported) or was stopped (nothing written).
bool WriteScanFile(const ImageFolder &folder, std::string_view buffer, StatusList &status,
                   const BetweenBands &betweenBands = {});

// Converts the scan bytes: removes the side image files of an earlier scan,
// then writes one side image file per readable image, numbered in file
// order, within sideImageBudget bytes. bTurn turns every picture by 180
// degrees. A conversion stopped by betweenBands removes the side image
// files it wrote.
ConversionResult convertScan(std::string_view file, const ImageFolder &folder, StatusList &status,
                             bool bTurn = false, const BetweenBands &betweenBands = {});

// Reads the scan file and converts it.
ConversionResult ProcessTIFFFile(const ImageFolder &folder, StatusList &status, bool bTurn = false,
                                 const BetweenBands &betweenBands = {});

// The test path: writes the first image of the scan file to "temp.bmp"
// without turning it, so it shows upside down.
ConversionResult TestInvert(const ImageFolder &folder, StatusList &status);

} // namespace zel::imaging
