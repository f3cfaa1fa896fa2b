// Controls and pictures as the imaging windows make them: placed controls
// named for their role, picture files read fresh.
#pragma once

#include "imaging/status_list.h"

#include <QImage>
#include <QRect>
#include <filesystem>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zel::imaging {

QPushButton *button(QWidget *parent, const char *name, const char *caption, QRect geometry);
QRadioButton *option(QWidget *parent, const char *name, const char *caption, QRect geometry);
QLabel *label(QWidget *parent, const char *name, const char *caption, QRect geometry);

// A picture read through QImage, not QPixmap::load, whose cache would show an
// earlier picture for a file rewritten within the same second; or why it
// cannot be shown: the file is missing, too large or no picture.
struct Picture
{
    QImage image;
    std::optional<RunTimeError> failure;
};
Picture loadPicture(const std::filesystem::path &file);

} // namespace zel::imaging
