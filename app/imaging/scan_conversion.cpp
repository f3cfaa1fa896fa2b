/*
 * Reads the scan file, walks the image directories of its TIFF data and writes each image as a
 * grey bitmap side file. Every file write goes through writeInBands, which stages the file,
 * appends bands from a generator and commits only after the last one. It calls the between-bands
 * callback after each band, so a stop ends the write early. walkScanFile drives a caller's onImage
 * callback; convertScan uses it to write side files within a byte budget, and TestInvert to write
 * only the first image upside down. Failures go to the status list as they happen.
 */
#include "scan_conversion.h"

#include "grey_bitmap.h"
#include "tiff_reader.h"

#include <algorithm>
#include <set>

namespace zel::imaging {
namespace {

// This is the byte position of the first directory offset in a TIFF header.
constexpr std::uint32_t firstOffsetPosition = 4;
// Pixel bytes of a side image written between two runs of the window's events.
constexpr std::uint64_t bandBytes = 1 << 20;

void reportFileAccess(StatusList &status, std::string_view module, std::string_view procedure,
                      const ImageFolder &folder, const std::filesystem::path &file,
                      const std::error_code &error)
{
    ShowError(status, module, procedure, errorFileAccess,
              "Path/File access error (" + folder.nameInErrorLine(file) + ": " + error.message() + ")");
}

// Returns the whole file, or reports one error line chosen by the read failure, naming `procedure`
// as the caller.
std::optional<std::string> readScanFile(const ImageFolder &folder, StatusList &status,
                                        std::string_view procedure)
{
    FileRead read = readWholeFile(folder.scanFile(), scanFileLimit);
    if (read.data)
        return read.data;
    switch (read.failure) {
    case ReadFailure::Missing:
        ShowError(status, readerModule, procedure, errorFileNotFound,
                  "File not found (" + std::string(scanFileName) + ")");
        break;
    case ReadFailure::TooLarge:
        ShowError(status, readerModule, procedure, errorInvalidFormat,
                  "Invalid file format (" + std::string(scanFileName) + " is larger than " +
                      std::to_string(scanFileLimit) + " bytes)");
        break;
    case ReadFailure::Unreadable:
        ShowError(status, readerModule, procedure, errorFileAccess,
                  "Path/File access error (" + std::string(scanFileName) + ")");
        break;
    }
    return std::nullopt;
}

enum class FileWrite { Written, Failed, Stopped };

// Writes a file of the image folder band by band: nextBand fills the next
// band and returns false after the last; betweenBands runs after each band.
FileWrite writeInBands(const ImageFolder &folder, const std::filesystem::path &file,
                       const std::function<bool(std::string &band)> &nextBand,
                       const BetweenBands &betweenBands, std::error_code &error)
{
    StagedFile staged;
    // Nothing is written when staging fails; `error` then carries the reason.
    if ((error = folder.stage(staged, file)))
        return FileWrite::Failed;
    // The band is emptied before each call, so nextBand only has to fill one band's bytes.
    for (std::string band; band.clear(), nextBand(band);) {
        if ((error = staged.append(band)))
            return FileWrite::Failed;
        // A stop returns before commit, so the staged bytes are never committed.
        if (betweenBands && !betweenBands())
            return FileWrite::Stopped;
    }
    // Commit runs once after the last band, and its error decides between Written and Failed.
    error = staged.commit();
    return error ? FileWrite::Failed : FileWrite::Written;
}

// Writes the image as a grey bitmap file, so that no second copy of the
// picture is made: the header with the first band, then bands of rows.
FileWrite writeGreyBitmap(const ImageFolder &folder, const std::filesystem::path &file,
                          const ScanImage &image, RowOrder order, const BetweenBands &betweenBands,
                          std::error_code &error)
{
    // A band holds at most bandBytes of rows: a width of 1104 gives 1048576 / 1104 = 949 rows. A
    // width over bandBytes still gets one row a band.
    const auto rowsPerBand = std::uint32_t(std::max<std::uint64_t>(1, bandBytes / image.width));
    std::uint32_t first = 0;
    auto nextBand = [&](std::string &band) {
        if (first >= image.length)
            return false;
        // The first band also carries the header and palette prefix, so the header needs no write
        // of its own.
        if (first == 0)
            band = greyBitmapPrefix(image.width, image.length);
        const std::uint32_t rows = std::min(rowsPerBand, image.length - first);
        appendBitmapRows(band, image.pixels, image.width, image.length, order, first, rows);
        first += rows;
        return true;
    };
    return writeInBands(folder, file, nextBand, betweenBands, error);
}

} // namespace

ScanWalk walkScanFile(std::string_view file, StatusList &status,
                      const std::function<bool(const ScanImage &)> &onImage, WalkExtent extent)
{
    ScanWalk walk;
    TiffReader reader(file, status);
    if (!reader.ProcessHeader())
        return walk;
    std::optional<std::uint32_t> offset = reader.CalcEntriesOffset(firstOffsetPosition);
    // This holds only when the offset was read and is zero. That case and an unread offset both
    // skip the loop, but only the zero case adds a line here.
    if (offset == 0u)
        ShowError(status, readerModule, "ProcessTIFFFile", errorInvalidFormat,
                  "Invalid file format (the file holds no image)");
    std::optional<MicrTag> micr;
    std::set<std::uint32_t> visited;
    int directories = 0;
    while (offset && *offset != 0) {
        // A directory offset seen before means the chain loops, so the walk stops instead of
        // repeating.
        if (!visited.insert(*offset).second) {
            ShowError(status, readerModule, "CalcEntriesOffset", errorInvalidFormat,
                      "Invalid file format (the directory chain loops back to offset " +
                          std::to_string(*offset) + ")");
            break;
        }
        // The limit is checked before reading, so maxScanImages directories are walked and a
        // further one is reported.
        if (directories == maxScanImages) {
            ShowError(status, readerModule, "ProcessTIFFFile", errorInvalidFormat,
                      "Invalid file format (more than " + std::to_string(maxScanImages) + " images)");
            break;
        }
        const std::optional<TiffDirectory> directory = reader.ProcessEntries(*offset);
        if (!directory)
            break;
        ++directories;
        const TiffImageTags tags = reader.GetValues(*directory);
        // A later directory with a MICR tag replaces the tag of an earlier one.
        if (tags.micr)
            micr = tags.micr;
        // A width that is not a multiple of 4 ends the whole walk; images handed over before it
        // stay handed over.
        if (tags.width && *tags.width % 4 != 0) {
            status.add("Width is: " + vbStr(*tags.width));
            walk.widthRefused = true;
            break;
        }
        // An unsupported image is listed and skipped, and the walk goes on to the next directory.
        // An image whose pixels cannot be read is passed over with no line here.
        if (auto unsupported = unsupportedImage(tags)) {
            status.add("Image" + vbStr(directories) + " not supported: " + *unsupported);
        } else if (const std::optional<std::string_view> pixels = reader.pixels(tags, directories)) {
            // The number is the count handed over so far plus one, so skipped directories leave no
            // gap: if directory 1 is unsupported, directory 2 becomes image 1. An image that
            // onImage refuses is not counted.
            if (!onImage(ScanImage{walk.images + 1, *tags.width, *tags.length, *pixels}))
                break;
            ++walk.images;
            walk.width = *tags.width;
            walk.length = *tags.length;
        }
        if (extent == WalkExtent::FirstDirectory)
            break;
        // The next offset is read from the position this directory recorded; zero there ends the
        // loop.
        offset = reader.CalcEntriesOffset(directory->nextOffsetPosition);
    }
    if (micr)
        walk.micrText = reader.micrText(*micr);
    return walk;
}

ShownScan shownAfter(const ConversionResult &result)
{
    // The file name is left empty when nothing is to be shown.
    return ShownScan{result.sideCount, 1, result.showImage ? result.shownFile : std::string(), result.width,
                     result.length};
}

bool WriteScanFile(const ImageFolder &folder, std::string_view buffer, StatusList &status,
                   const BetweenBands &betweenBands)
{
    std::size_t written = 0;
    auto nextBand = [&](std::string &band) {
        if (written >= buffer.size())
            return false;
        // Each band is a slice of at most bandBytes: 2.5 MiB of scan goes out as three bands. An
        // empty buffer gives no band, and writeInBands then commits at once.
        band = buffer.substr(written, bandBytes);
        written += band.size();
        return true;
    };
    std::error_code error;
    const FileWrite write = writeInBands(folder, folder.scanFile(), nextBand, betweenBands, error);
    // A stop is not reported, but it still returns false, just as a failure does.
    if (write == FileWrite::Failed)
        reportFileAccess(status, "BMPCreate", "WriteScanFile", folder, folder.scanFile(), error);
    return write == FileWrite::Written;
}

ConversionResult convertScan(std::string_view file, const ImageFolder &folder, StatusList &status, bool bTurn,
                             const BetweenBands &betweenBands)
{
    folder.removeSideImages();
    std::uint64_t written = 0;
    bool stopped = false;
    const ScanWalk walk = walkScanFile(file, status, [&](const ScanImage &image) {
        // The size is the header plus one byte a pixel: a 1104 x 576 side counts 635904 bytes plus
        // the pixel offset.
        const std::uint64_t size = bitmapPixelOffset + std::uint64_t(image.width) * image.length;
        // An image that would go past sideImageBudget ends the walk; sides already written stay.
        if (written + size > sideImageBudget) {
            status.add("Side" + vbStr(image.number) + " not converted: side images over " +
                       std::to_string(sideImageBudget) + " bytes");
            return false;
        }
        const std::filesystem::path side = folder.sideImageFile(image.number);
        std::error_code error;
        switch (writeGreyBitmap(folder, side, image, bTurn ? RowOrder::Turned : RowOrder::Upright,
                                betweenBands, error)) {
        case FileWrite::Stopped:
            // Ending the walk here lets the stop handling below remove every side file written so
            // far.
            stopped = true;
            return false;
        case FileWrite::Failed:
            reportFileAccess(status, "modTiff!", "TiffToBmp", folder, side, error);
            return false;
        case FileWrite::Written:
            break;
        }
        written += size;
        return true;
    });
    ConversionResult result;
    if (stopped) {
        folder.removeSideImages();
        result.stopped = true;
        return result;
    }
    result.sideCount = walk.images;
    // A refused width hides the picture even when earlier images were converted.
    result.showImage = walk.images > 0 && !walk.widthRefused;
    result.width = walk.width;
    result.length = walk.length;
    // This is always side 1's name; shownAfter drops it when showImage is false.
    result.shownFile = sideImageFileName(1);
    result.micrText = walk.micrText;
    return result;
}

ConversionResult ProcessTIFFFile(const ImageFolder &folder, StatusList &status, bool bTurn,
                                 const BetweenBands &betweenBands)
{
    const std::optional<std::string> file = readScanFile(folder, status, "ProcessTIFFFile");
    if (!file)
        return {};
    return convertScan(*file, folder, status, bTurn, betweenBands);
}

ConversionResult TestInvert(const ImageFolder &folder, StatusList &status)
{
    const std::optional<std::string> file = readScanFile(folder, status, "TestInvert");
    if (!file)
        return {};
    ConversionResult result;
    walkScanFile(
        *file, status,
        [&](const ScanImage &image) {
            std::error_code error;
            // No betweenBands is passed, so this write cannot stop; only Failed reaches the
            // report.
            if (writeGreyBitmap(folder, folder.testImageFile(), image, RowOrder::UpsideDown, {}, error) !=
                FileWrite::Written) {
                reportFileAccess(status, readerModule, "SaveMyBMP", folder, folder.testImageFile(), error);
                return false;
            }
            result.showImage = true;
            result.width = image.width;
            result.length = image.length;
            result.shownFile = std::string(testImageFileName);
            // Always false, because only the first image is written; FirstDirectory would end the
            // walk after one directory anyway.
            return false;
        },
        WalkExtent::FirstDirectory);
    return result;
}

} // namespace zel::imaging
