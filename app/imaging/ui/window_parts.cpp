#include "window_parts.h"

#include "imaging/image_folder.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace zel::imaging {
namespace {

constexpr std::uint64_t pictureFileLimit = 256ull << 20;

} // namespace

std::filesystem::path findIgnoringCase(const std::filesystem::path &folder, const std::string &name)
{
    std::error_code error;
    if (std::filesystem::exists(folder / name, error))
        return folder / name;
    const QString wanted = QString::fromStdString(name);
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (QString::fromStdString(it->path().filename().string()).compare(wanted, Qt::CaseInsensitive) == 0)
            return it->path();
    return {};
}

QImage loadPicture(const std::filesystem::path &file)
{
    const FileRead read = file.empty() ? FileRead{} : readWholeFile(file, pictureFileLimit);
    if (!read.data)
        return {};
    return QImage::fromData(reinterpret_cast<const uchar *>(read.data->data()), int(read.data->size()));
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
