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
