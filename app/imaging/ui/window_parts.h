// Controls and pictures as the imaging windows make them: placed controls
// named for their role, picture files read fresh.
#pragma once

#include "imaging/status_list.h"

#include <QImage>
#include <QRect>
#include <cstdint>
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

// The most pixels a picture may have to be shown. Shown, a picture takes 4
// bytes a pixel; Qt's image reader is held to the same bound, so a picture is
// either shown or refused here as too large, never refused by the reader.
inline constexpr std::uint64_t maxPicturePixels = 32ull << 20;

// A picture read through QImage, not QPixmap::load, whose cache would show an
// earlier picture for a file rewritten within the same second; or why it
// cannot be shown: the file is missing, too large or no picture. The size is
// checked before any pixel is read.
struct Picture
{
    QImage image;
    std::optional<RunTimeError> failure;
};
Picture loadPicture(const std::filesystem::path &file);

// Shows a picture file in `box`, sized and centred for width x length pixels
// by the display rule in a window windowWidth twips wide, its top at `top`,
// the picture made at the size of the box (a picture of another kind than
// 8-bit is stretched to it; the box's scaled contents say which).
// When the file cannot be shown the box is left as it was and the reason is
// returned.
std::optional<RunTimeError> showInPictureBox(QLabel &box, double windowWidth, int top,
                                             const std::filesystem::path &file, std::uint32_t width,
                                             std::uint32_t length);

} // namespace zel::imaging
