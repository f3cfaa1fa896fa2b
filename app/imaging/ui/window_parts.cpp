#include "window_parts.h"

#include "imaging/display_rule.h"
#include "shell/window_units.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace zel::imaging {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t pictureFileLimit = 256ull << 20;

Picture failed(long number, std::string description)
{
    return Picture{QImage(), RunTimeError{number, std::move(description)}};
}

} // namespace

Picture loadPicture(const fs::path &file)
{
    const std::string name = file.filename().string();
    std::error_code error;
    if (file.empty() || !fs::is_regular_file(file, error))
        return failed(errorFileNotFound, "File not found (" + name + ")");
    const std::uintmax_t fileSize = fs::file_size(file, error);
    if (error)
        return failed(errorFileAccess, "Path/File access error (" + name + ")");
    if (fileSize > pictureFileLimit)
        return failed(errorOutOfMemory, "Out of memory (" + name + " is larger than " +
                                            std::to_string(pictureFileLimit) + " bytes)");
    QFile content(QString::fromStdString(file.string()));
    if (!content.open(QIODevice::ReadOnly))
        return failed(errorFileAccess, "Path/File access error (" + name + ")");
    QImageReader::setAllocationLimit(int(maxPicturePixels * 4 >> 20));
    QImageReader reader(&content);
    const QSize size = reader.size();
    if (size.isValid() && std::uint64_t(size.width()) * std::uint64_t(size.height()) > maxPicturePixels)
        return failed(errorOutOfMemory, "Out of memory (" + name + " of " + std::to_string(size.width()) +
                                            " x " + std::to_string(size.height()) +
                                            " pixels is too large to show)");
    QImage image = reader.read();
    if (image.isNull())
        return failed(errorInvalidPicture,
                      "Invalid picture (" + name + ": " + reader.errorString().toStdString() + ")");
    return Picture{std::move(image), std::nullopt};
}

std::optional<RunTimeError> showInPictureBox(QLabel &box, double windowWidth, int top, const fs::path &file,
                                             std::uint32_t width, std::uint32_t length)
{
    Picture picture = loadPicture(file);
    if (picture.failure)
        return picture.failure;
    const TwipsBox place = displayRect(windowWidth, width, length);
    box.setGeometry(twipsToPixels(place.left), top, twipsToPixels(place.width), twipsToPixels(place.height));
    box.setPixmap(QPixmap::fromImage(std::move(picture.image)));
    return std::nullopt;
}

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
