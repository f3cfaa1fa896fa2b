/*
 * Reads picture files for the imaging windows and makes their named, placed controls. loadPicture
 * checks the file, then reads it whole through QImageReader under a bound derived from
 * maxPicturePixels. loadPictureAtSize reads an 8-bit bitmap in bands through AreaScaler straight
 * into a greyscale image the size of the box, and passes every other picture to loadPicture.
 * showInPictureBox places the box by the display rule and changes it only after the picture has
 * loaded.
 */
#include "window_parts.h"

#include "imaging/display_rule.h"
#include "imaging/picture_scaling.h"
#include "shell/window_units.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <algorithm>
#include <fstream>
#include <vector>

namespace zel::imaging {
namespace {

namespace fs = std::filesystem;

// 256 << 20 is 268435456 bytes; a larger file is refused before any byte is read.
constexpr std::uint64_t pictureFileLimit = 256ull << 20;

// The bytes read for a bitmap's header and palette, and the pixel bytes read
// at a time when a picture is scaled to its box.
constexpr std::size_t headBytes = 2048;
// One MiB a band: with a stride of 4000 bytes, 1048576 / 4000 gives 262 rows a read.
constexpr std::uint64_t pictureBandBytes = 1 << 20;

// A null image together with the error that explains it.
Picture failed(long number, std::string description)
{
    return Picture{QImage(), RunTimeError{number, std::move(description)}};
}

Picture tooLargeToShow(const std::string &name, std::uint32_t width, std::uint32_t height)
{
    return failed(errorOutOfMemory, "Out of memory (" + name + " of " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels is too large to show)");
}

// A picture file that is there, readable and not too large to read.
std::optional<RunTimeError> checkPictureFile(const fs::path &file)
{
    const std::string name = file.filename().string();
    std::error_code error;
    // The error_code form keeps the check from throwing; a missing path, a folder or a failed
    // check all report File not found.
    if (file.empty() || !fs::is_regular_file(file, error))
        return RunTimeError{errorFileNotFound, "File not found (" + name + ")"};
    // A size that cannot be read is reported as an access error, not as a missing file.
    const std::uintmax_t fileSize = fs::file_size(file, error);
    if (error)
        return RunTimeError{errorFileAccess, "Path/File access error (" + name + ")"};
    if (fileSize > pictureFileLimit)
        return RunTimeError{errorOutOfMemory, "Out of memory (" + name + " is larger than " +
                                                  std::to_string(pictureFileLimit) + " bytes)"};
    return std::nullopt;
}

} // namespace

Picture loadPicture(const fs::path &file)
{
    const std::string name = file.filename().string();
    if (std::optional<RunTimeError> failure = checkPictureFile(file))
        return Picture{QImage(), std::move(failure)};
    QFile content(QString::fromStdString(file.string()));
    if (!content.open(QIODevice::ReadOnly))
        return failed(errorFileAccess, "Path/File access error (" + name + ")");
    // The limit is in MiB: 32 Mi pixels times 4 bytes is 128 MiB, so a picture within the pixel
    // bound never reaches the reader's own limit. The setting is static and holds for every reader
    // in the process.
    QImageReader::setAllocationLimit(int(maxPicturePixels * 4 >> 20));
    QImageReader reader(&content);
    // size() reads only the header; when the format gives no size, the check is skipped and the
    // allocation limit applies.
    const QSize size = reader.size();
    // Both factors are widened to 64 bits before multiplying, so large dimensions cannot overflow.
    if (size.isValid() && std::uint64_t(size.width()) * std::uint64_t(size.height()) > maxPicturePixels)
        return tooLargeToShow(name, std::uint32_t(size.width()), std::uint32_t(size.height()));
    QImage image = reader.read();
    // A file that is not a readable picture reports the reader's own reason after its name.
    if (image.isNull())
        return failed(errorInvalidPicture,
                      "Invalid picture (" + name + ": " + reader.errorString().toStdString() + ")");
    return Picture{std::move(image), std::nullopt};
}

namespace {

// The picture scaled to `size`: an 8-bit bitmap is read a band of rows at a
// time and never held whole, nor as 4 bytes a pixel; any other picture is
// read whole.
Picture loadPictureAtSize(const fs::path &file, QSize size)
{
    const std::string name = file.filename().string();
    if (std::optional<RunTimeError> failure = checkPictureFile(file))
        return Picture{QImage(), std::move(failure)};
    std::ifstream content(file, std::ios::binary);
    std::string head(headBytes, '\0');
    content.read(head.data(), std::streamsize(head.size()));
    // A file shorter than 2048 bytes leaves gcount smaller, and head is cut to the bytes actually
    // read.
    head.resize(std::size_t(std::max<std::streamsize>(content.gcount(), 0)));
    const std::optional<EightBitBitmap> layout = eightBitBitmapLayout(head);
    // Not an 8-bit bitmap: the picture is read whole, and the box stretches it later.
    if (!layout)
        return loadPicture(file);
    if (std::uint64_t(layout->width) * layout->height > maxPicturePixels)
        return tooLargeToShow(name, layout->width, layout->height);
    std::error_code error;
    // Every pixel row must lie inside the file. Without this check a short file would fail later,
    // partway through a band read.
    if (layout->pixelOffset + std::uint64_t(layout->stride) * layout->height > fs::file_size(file, error))
        return failed(errorInvalidPicture, "Invalid picture (" + name + ": bitmap shorter than its pixels)");

    // An empty box becomes 1 x 1, so the image is not null and the scaler gets a target of at
    // least one pixel.
    size = size.expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_Grayscale8);
    AreaScaler scaler(layout->width, layout->height, std::uint32_t(size.width()),
                      std::uint32_t(size.height()), [&](std::uint32_t row, const std::uint8_t *grey) {
                          // In a bottom-up bitmap the first output row belongs at the bottom: with
                          // a height of 100, row 0 goes to y 99.
                          const int y = layout->bottomUp ? size.height() - 1 - int(row) : int(row);
                          std::copy(grey, grey + size.width(), image.scanLine(y));
                      });
    // The rows are read a band at a time, so the picture is never held whole.
    const std::uint32_t rowsPerBand =
        std::max<std::uint32_t>(1, std::uint32_t(pictureBandBytes / layout->stride));
    std::string band;
    std::vector<std::uint8_t> mapped(layout->width);
    // The head read may have hit end of file and set the stream's flags; they must be cleared, or
    // the seek and every later read fail.
    content.clear();
    content.seekg(std::streamoff(layout->pixelOffset));
    for (std::uint32_t first = 0; first < layout->height; first += rowsPerBand) {
        const std::uint32_t rows = std::min(rowsPerBand, layout->height - first);
        band.resize(std::size_t(rows) * layout->stride);
        // A short read discards the partly scaled image and reports an access error.
        if (!content.read(band.data(), std::streamsize(band.size())))
            return failed(errorFileAccess, "Path/File access error (" + name + ")");
        for (std::uint32_t r = 0; r < rows; ++r) {
            const auto *row =
                reinterpret_cast<const std::uint8_t *>(band.data()) + std::size_t(r) * layout->stride;
            // When the palette is not the grey index itself, each index is looked up in grey and
            // written into mapped, which holds one row's width.
            if (!layout->greyIsIndex) {
                std::transform(row, row + layout->width, mapped.begin(),
                               [&](std::uint8_t index) { return layout->grey[index]; });
                row = mapped.data();
            }
            scaler.addRow(row);
        }
    }
    return Picture{std::move(image), std::nullopt};
}

} // namespace

std::optional<RunTimeError> showInPictureBox(QLabel &box, double windowWidth, int top, const fs::path &file,
                                             std::uint32_t width, std::uint32_t length)
{
    const TwipsBox place = displayRect(windowWidth, width, length);
    const QRect geometry(twipsToPixels(place.left), top, twipsToPixels(place.width),
                         twipsToPixels(place.height));
    // The picture is made at the size inside the box's margins, which is the area that actually
    // shows it.
    const QSize shown = geometry.marginsRemoved(box.contentsMargins()).size();
    Picture picture = loadPictureAtSize(file, shown);
    if (picture.failure)
        return picture.failure;
    // Geometry and pixmap change only after a successful load, so a failure leaves the box as it
    // was.
    box.setGeometry(geometry);
    // A picture made at the size the box shows is drawn as it is, in its 8
    // bits, never stretched into a copy of 32.
    const bool atBoxSize = picture.image.size() == shown;
    // Only a picture read whole at its own size is stretched by the label.
    box.setScaledContents(!atBoxSize);
    // NoFormatConversion keeps the 8-bit grey pixels rather than converting them to 32 bits.
    box.setPixmap(atBoxSize ? QPixmap::fromImage(std::move(picture.image), Qt::NoFormatConversion)
                            : QPixmap::fromImage(std::move(picture.image)));
    return std::nullopt;
}

// The parent owns each control made here through Qt's parent.
QPushButton *button(QWidget *parent, const char *name, const char *caption, QRect geometry)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    return b;
}

QRadioButton *option(QWidget *parent, const char *name, const char *caption, QRect geometry)
{
    auto *o = new QRadioButton(QString::fromUtf8(caption), parent);
    o->setObjectName(name);
    o->setGeometry(geometry);
    return o;
}

QLabel *label(QWidget *parent, const char *name, const char *caption, QRect geometry)
{
    auto *l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}

} // namespace zel::imaging
