// The TIFF header viewer, a developer's aid opened by the scan window's
// hidden "TIFF Form" button: converts the scan file and shows its sides, lists
// the first image file directory of a TIFF file, and runs the test path.
#pragma once

#include "imaging/tiff_header_listing.h"

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QListWidget;

namespace zel::imaging {

class fServer;

class frmTIFF : public QWidget
{
    Q_OBJECT

public:
    static constexpr double widthInTwips = 12480;

    // Lives as a window of `scanWindow`, whose image folder, status list
    // and picture it works with. `endProgram` is what Exit does after
    // closing this window.
    frmTIFF(fServer &scanWindow, std::function<void()> endProgram);

    // Lists the first 2048 bytes of `file`; a file that cannot be read is
    // reported in a box and changes nothing.
    void listFile(const std::filesystem::path &file);
    // The byte of two hexadecimal digits; an error is shown in a box and gives 0.
    std::uint8_t HexToByte(std::string_view sLine);

    int lSideCount = 0;
    int lSideIndex = 1;

private:
    void buildControls();
    // Side images are shown 1104 x 576 when the scan file does not say otherwise.
    void setDefaultSize();
    void btnTempFile_Click();
    void btnNextImage_Click();
    void btnTest_Click();
    void btnExit_Click();
    void ListTiffHeader();
    // Shows a side image file in this window's picture box; a file that
    // cannot be shown is listed in the scan window as an error of `procedure`.
    void showSide(const std::string &fileName, std::uint32_t width, std::uint32_t length,
                  std::string_view procedure);

    fServer &scanWindow_;
    std::function<void()> endProgram_;
    std::string sHeaderBlock = headerBlockOf({});
    QLabel *image1_ = nullptr;
    QLineEdit *txtImgWidth_ = nullptr;
    QLineEdit *txtImgLength_ = nullptr;
    QLineEdit *txtImgOffset_ = nullptr;
    QLineEdit *txtEntries_ = nullptr;
    QListWidget *lstHeader_ = nullptr;
};

} // namespace zel::imaging
