#include "window_parts.h"

#include "imaging/image_folder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace zel::imaging {
namespace {

constexpr std::uint64_t pictureFileLimit = 256ull << 20;
// Shown, a picture takes 4 bytes a pixel: at most 256 MiB.
constexpr std::uint64_t maxPicturePixels = 64ull << 20;

Picture failed(long number, std::string description)
{
    return Picture{QImage(), RunTimeError{number, std::move(description)}};
}

} // namespace

Picture loadPicture(const std::filesystem::path &file)
{
    const std::string name = file.filename().string();
    const FileRead read = file.empty() ? FileRead{} : readWholeFile(file, pictureFileLimit);
    if (!read.data) {
        switch (read.failure) {
        case ReadFailure::Missing:
            return failed(errorFileNotFound, "File not found (" + name + ")");
        case ReadFailure::TooLarge:
            return failed(errorOutOfMemory, "Out of memory (" + name + " is larger than " +
                                                std::to_string(pictureFileLimit) + " bytes)");
        case ReadFailure::Unreadable:
            break;
        }
        return failed(errorFileAccess, "Path/File access error (" + name + ")");
    }
    QByteArray bytes = QByteArray::fromRawData(read.data->data(), qsizetype(read.data->size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && std::uint64_t(size.width()) * std::uint64_t(size.height()) > maxPicturePixels)
        return failed(errorOutOfMemory, "Out of memory (" + name + " of " + std::to_string(size.width()) +
                                            " x " + std::to_string(size.height()) + " pixels)");
    QImage image = reader.read();
    if (image.isNull())
        return failed(errorInvalidPicture,
                      "Invalid picture (" + name + ": " + reader.errorString().toStdString() + ")");
    return Picture{std::move(image), std::nullopt};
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
