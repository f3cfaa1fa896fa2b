/*
 * Builds the TIFF viewer window, which mostly works on the scan window's state. Temp File converts
 * the scan file and passes the resulting size to the scan window. It also keeps the side count,
 * lists the scan file's header and shows side 1 here. Next Image then steps through those sides,
 * so it needs Temp File first. A listing goes from listFile to sHeaderBlock to ListTiffHeader,
 * which fills the list and the size boxes.
 */
#include "frm_tiff.h"

#include "fserver.h"
#include "imaging/image_folder.h"
#include "imaging/scan_conversion.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "shell/logo_file.h"
#include "shell/program_version.h"
#include "shell/window_units.h"
#include "window_parts.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

namespace zel::imaging {
namespace {

namespace fs = std::filesystem;

constexpr int pictureTop = 8;
constexpr std::uint32_t defaultWidth = 1104;
constexpr std::uint32_t defaultLength = 576;

// Places a caption and a text box on one row of the column below the picture. Row r sits at y =
// 330 + 26r, so row 0 is at 330 and row 6 at 486. The caption sits 3 pixels lower so it lines up
// with the box's text, and parent owns both widgets.
QLineEdit *textBox(QWidget *parent, const char *labelName, const char *caption, const char *name, int row)
{
    const int top = 330 + row * 26;
    label(parent, labelName, caption, {16, top + 3, 90, 20});
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(108, top, 110, 22);
    return box;
}

} // namespace

frmTIFF::frmTIFF(fServer &scanWindow, std::function<void()> endProgram)
    : QWidget(&scanWindow, Qt::Window), scanWindow_(scanWindow), endProgram_(std::move(endProgram))
{
    setObjectName("frmTIFF");
    setWindowTitle("Tiff Information");
    setFixedSize(twipsToPixels(widthInTwips), twipsToPixels(9210));
    buildControls();
}

void frmTIFF::buildControls()
{
    image1_ = label(this, "Image1", "", {16, pictureTop, 800, 307});
    image1_->setFrameShape(QFrame::Box);
    image1_->setScaledContents(true);

    // Index, Size and Status are not kept in members, so nothing in this window writes to them
    // after they are built.
    textBox(this, "lblIndex", "Index:", "txtIndex", 0);
    textBox(this, "lblTiffLength", "Size:", "txtTiffLength", 1);
    textBox(this, "lblStatus", "Status:", "txtStatus", 2);
    txtImgWidth_ = textBox(this, "lblImgWidth", "Image Width:", "txtImgWidth", 3);
    txtImgLength_ = textBox(this, "lblImgLenght", "Image Length:", "txtImgLength", 4);
    txtImgOffset_ = textBox(this, "lblImgOffset", "Image Offset:", "txtImgOffset", 5);
    txtEntries_ = textBox(this, "lblEntries", "Entries:", "txtEntries", 6);

    label(this, "lblFields", "Fields:", {236, 330, 100, 20});
    lstHeader_ = new QListWidget(this);
    lstHeader_->setObjectName("lstHeader");
    lstHeader_->setGeometry(236, 352, 580, 200);
    // A fixed-pitch font keeps the listing's columns lined up, and the TypeWriter hint lets Qt
    // pick another monospace face when Courier is absent.
    QFont fixedPitch("Courier");
    fixedPitch.setStyleHint(QFont::TypeWriter);
    fixedPitch.setPointSizeF(9.75);
    lstHeader_->setFont(fixedPitch);

    connect(button(this, "btnTempFile", "Temp File", {236, 566, 100, 28}), &QPushButton::clicked, this,
            &frmTIFF::btnTempFile_Click);
    connect(button(this, "btnNextImage", "Next Image", {344, 566, 100, 28}), &QPushButton::clicked, this,
            &frmTIFF::btnNextImage_Click);
    connect(button(this, "btnTest", "Test Invert", {452, 566, 100, 28}), &QPushButton::clicked, this,
            &frmTIFF::btnTest_Click);
    connect(button(this, "btnExit", "Exit", {716, 566, 100, 28}), &QPushButton::clicked, this,
            &frmTIFF::btnExit_Click);

    // Developer's buttons for sample files kept in the program's Logo folder.
    const struct
    {
        const char *name;
        const char *caption;
        const char *file;
    } sampleFiles[] = {{"btnFileII", "File II", "tempGr1.tif"},
                       {"btnFileMM", "File MM", "tempGr.tif"},
                       {"btnMS", "MS TIF", "ms.tif"}};
    for (const auto &sample : sampleFiles) {
        QPushButton *hidden = button(this, sample.name, sample.caption, {16, 566, 100, 28});
        hidden->hide();
        const std::string file = sample.file;
        connect(hidden, &QPushButton::clicked, this,
                [this, file] { listFile(logoFilePath(scanWindow_.programFolder(), file)); });
    }
    button(this, "btnDispImage", "Display Image", {16, 566, 100, 28})->hide();
}

void frmTIFF::listFile(const fs::path &file)
{
    std::ifstream stream(file, std::ios::binary);
    std::string start(headerBlockSize, '\0');
    stream.read(start.data(), std::streamsize(start.size()));
    // A file shorter than the block sets both failbit and eofbit on read and is still listed with
    // the bytes it has. Only a failure without end of file, such as a file that would not open, is
    // reported.
    if (!stream && !stream.eof()) {
        scanWindow_.prompter().show(Message{"Cannot read " + file.string(), programTitle});
        return;
    }
    // gcount is the number of bytes actually read, e.g. 300 for a 300-byte file, so start holds
    // only real file bytes before headerBlockOf builds the block.
    start.resize(std::size_t(stream.gcount()));
    sHeaderBlock = headerBlockOf(start);
    ListTiffHeader();
}

void frmTIFF::ListTiffHeader()
{
    // When the block cannot be listed, the earlier listing and boxes stay as they were.
    const std::optional<TiffHeaderListing> listing = imaging::ListTiffHeader(sHeaderBlock);
    if (!listing)
        return;
    txtEntries_->setText(QString::fromStdString(listing->entries));
    lstHeader_->clear();
    for (const std::string &line : listing->lines)
        lstHeader_->addItem(QString::fromStdString(line));
    if (listing->entriesBeyondBlock > 0)
        lstHeader_->addItem(QString("%1 more entries lie past byte %2")
                                .arg(listing->entriesBeyondBlock)
                                .arg(headerBlockSize));
    // Each pair refers to an optional inside listing, which outlives the loop. A value absent from
    // the listing leaves its box's earlier text in place.
    const std::pair<const std::optional<std::string> &, QLineEdit *> boxes[] = {
        {listing->width, txtImgWidth_}, {listing->length, txtImgLength_}, {listing->offset, txtImgOffset_}};
    for (const auto &[value, box] : boxes)
        if (value)
            box->setText(QString::fromStdString(*value));
}

std::uint8_t frmTIFF::HexToByte(std::string_view sLine)
{
    const HexByte result = imaging::HexToByte(sLine);
    if (result.error)
        scanWindow_.prompter().show(Message{hexErrorText(*result.error), programTitle});
    return result.value;
}

void frmTIFF::setDefaultSize()
{
    ShownScan shown = scanWindow_.shownScan();
    shown.lImageWidth = defaultWidth;
    shown.lImageLength = defaultLength;
    scanWindow_.setShownScan(shown);
}

void frmTIFF::btnTempFile_Click()
{
    // Side counting restarts before the conversion, so a Next Image clicked while events run
    // during it no longer steps through the earlier file's sides.
    lSideCount = 0;
    lSideIndex = 1;
    const ConversionResult result = ProcessTIFFFile(scanWindow_.imageFolder(), scanWindow_, false, [this] {
        scanWindow_.link().letEventsRun();
        return true;
    });
    ShownScan shown = shownAfter(result);
    if (!result.showImage) {
        shown.lImageWidth = defaultWidth;
        shown.lImageLength = defaultLength;
    }
    // showScan stores the size in the scan window and shows the picture there too when the result
    // names a file. Side 1 is then shown here as well, at the same size.
    scanWindow_.showScan(shown);
    lSideCount = result.sideCount;
    listFile(scanWindow_.imageFolder().scanFile());
    showSide(sideImageFileName(1), shown.lImageWidth, shown.lImageLength, "Temp File");
}

void frmTIFF::btnNextImage_Click()
{
    // Needs lSideCount from an earlier Temp File. The new file name is also stored in the scan
    // window's shown scan, though only this window's picture changes.
    lSideIndex = nextSide(lSideIndex, lSideCount);
    ShownScan shown = scanWindow_.shownScan();
    shown.sImageFile = sideImageFileName(lSideIndex);
    scanWindow_.setShownScan(shown);
    showSide(shown.sImageFile, shown.lImageWidth, shown.lImageLength, "Next Image");
}

void frmTIFF::btnTest_Click()
{
    // The default size is stored first, so a test that shows no image leaves the scan window at
    // 1104 x 576.
    setDefaultSize();
    const ConversionResult result = TestInvert(scanWindow_.imageFolder(), scanWindow_);
    if (!result.showImage)
        return;
    ShownScan shown = scanWindow_.shownScan();
    shown.lImageWidth = result.width;
    shown.lImageLength = result.length;
    scanWindow_.setShownScan(shown);
    scanWindow_.showPicture(result.shownFile, result.width, result.length);
}

void frmTIFF::btnExit_Click()
{
    // The window closes before endProgram_ runs; with an empty endProgram_, Exit only closes it.
    close();
    if (endProgram_)
        endProgram_();
}

void frmTIFF::showSide(const std::string &fileName, std::uint32_t width, std::uint32_t length,
                       std::string_view procedure)
{
    const std::optional<RunTimeError> failure = showInPictureBox(
        *image1_, widthInTwips, pictureTop, scanWindow_.imageFolder().path() / fileName, width, length);
    if (failure) {
        image1_->clear();
        ShowError(scanWindow_, "frmTIFF", procedure, failure->number, failure->description);
    }
}

} // namespace zel::imaging
