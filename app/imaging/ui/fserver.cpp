/*
 * Builds the scan and display window and routes its buttons to the printer link, the scan sequence
 * and the status list. Each job that may wait on the link runs inside runWork, which counts nested
 * work. A close during a wait therefore only marks the window, which is deleted once the outermost
 * work returns. Printer steps go through onLink, which turns link errors and other standard
 * exceptions into listed errors. Print Image and Scan & Display are kept apart by printing_ and
 * the sequence's running state, and Clear Printer stops both.
 */
#include "fserver.h"

#include "frm_tiff.h"
#include "imaging/image_height.h"
#include "imaging/print_image.h"
#include "link/busy_pointer.h"
#include "link/codepage.h"
#include "link/link_error.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "link/scope_end.h"
#include "shell/form_center.h"
#include "shell/logo_file.h"
#include "shell/program_version.h"
#include "shell/window_units.h"
#include "window_parts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace zel::imaging {
namespace {

namespace fs = std::filesystem;

constexpr int pictureTop = 36;

} // namespace

// sequence_ is built from members of context_ after the move, so context_ must be declared before
// sequence_; members are initialized in declaration order, not in the order written here.
fServer::fServer(FServerContext context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      context_(std::move(context)), sequence_(ScanSetup{context_.link, context_.images, context_.clock,
                                                        context_.imageLimits, context_.timings},
                                              *this)
{
    setObjectName("fServer");
    // The window deletes itself when closed. closeEvent turns this off while work is on the stack,
    // and runWork then deletes it later.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Scan and Display Image");
    setFixedSize(twipsToPixels(widthInTwips), twipsToPixels(8280));
    buildControls();
    // Centres the window in the primary screen's free area; without a primary screen it stays
    // where Qt places it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        const FormPosition position = formCenter(free.width(), free.height(), width(), height());
        move(free.left() + int(position.left), free.top() + int(position.top));
    }
    showBlank();
}

fServer::~fServer() = default;

void fServer::buildControls()
{
    QLabel *title = label(this, "lblTitle", "Imaging Demo", {0, 6, width(), 24});
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(12);
    title->setFont(bold);

    image1_ = label(this, "Image1", "", {32, pictureTop, 677, 307});
    image1_->setScaledContents(true);
    image1_->setFrameShape(QFrame::Box);

    label(this, "lblMicxr", "MICR", {32, 350, 40, 22});
    txtMicr_ = new QLineEdit(this);
    txtMicr_->setObjectName("txtMicr");
    txtMicr_->setGeometry(76, 350, 633, 22);

    label(this, "lblStatus", "Transmission\\Display Status", {32, 378, 320, 18});
    lstEvents_ = new QListWidget(this);
    lstEvents_->setObjectName("lstEvents");
    lstEvents_->setGeometry(32, 396, 320, 148);

    auto *fraScanTyype = new QGroupBox("Scan From", this);
    fraScanTyype->setObjectName("fraScanTyype");
    fraScanTyype->setGeometry(362, 378, 110, 80);
    optFront_ = option(fraScanTyype, "optFront", "Front", {10, 20, 95, 20});
    optSlip_ = option(fraScanTyype, "optSlip", "Slip Table", {10, 42, 95, 20});
    optEither_ = option(fraScanTyype, "optEither", "Either", {10, 58, 95, 20});
    // Either cannot be chosen by the operator; scanSource returns it only when neither of the
    // other two options is checked.
    optEither_->hide();
    optSlip_->setChecked(true);

    auto *fraDisplay = new QGroupBox("Retrieve", this);
    fraDisplay->setObjectName("fraDisplay");
    fraDisplay->setGeometry(362, 462, 110, 82);
    optGetFace_ = option(fraDisplay, "optGetFace", "Face", {10, 20, 95, 20});
    optGetBack_ = option(fraDisplay, "optGetBack", "Back", {10, 40, 95, 20});
    optGetBoth_ = option(fraDisplay, "optGetBoth", "Both", {10, 60, 95, 20});
    optGetFace_->setChecked(true);

    // "&&" shows one literal ampersand, since a single & would mark a shortcut key.
    btnScanAndDisplay_ = button(this, "btnScanAndDisplay", "Scan && Display", {482, 378, 120, 26});
    QPushButton *btnClearJam = button(this, "btnClearJam", "Clear Printer", {482, 408, 120, 26});
    QPushButton *cmdEject = button(this, "cmdEject", "Eject", {482, 438, 120, 26});
    QPushButton *cmdReset = button(this, "cmdReset", "Reset Printer", {482, 468, 120, 26});
    cboHeight_ = new QComboBox(this);
    cboHeight_->setObjectName("cboHeight");
    cboHeight_->setEditable(true);
    // The box is editable, so the operator may type any height; setImageHeight checks the text
    // before anything is sent.
    cboHeight_->addItems({"576", "500", "424"});
    cboHeight_->setCurrentText("576");
    cboHeight_->setGeometry(482, 498, 120, 24);
    QPushButton *btnIHeight = button(this, "btnIHeight", "Set Image Height", {482, 524, 120, 26});

    cmdDisplayImage_ = button(this, "cmdDisplayImage", "Other Side", {612, 378, 110, 26});
    cmdDisplayImage_->setEnabled(false);
    QPushButton *cmdPrintScan = button(this, "cmdPrintScan", "Print Image", {612, 408, 110, 26});
    button(this, "cmdSaveBmp", "Save Image", {612, 438, 110, 26});
    QPushButton *cancelServer = button(this, "CancelServer", "Exit", {612, 524, 110, 26});

    // Kept for their names; no operator reaches them.
    QPushButton *cmdSaveImage = button(this, "cmdSaveImage", "Save Scan", {612, 468, 110, 26});
    cmdSaveImage->setEnabled(false);
    cmdSaveImage->hide();
    QPushButton *btnTIFF = button(this, "btnTIFF", "TIFF Form", {612, 468, 110, 26});
    btnTIFF->hide();
    connect(btnTIFF, &QPushButton::clicked, this, &fServer::showTiffViewer);
    QPushButton *cmdScanSetReset =
        button(this, "cmdScanSetReset", "Reset Scan Settings", {612, 494, 110, 26});
    cmdScanSetReset->setEnabled(false);
    cmdScanSetReset->hide();
    button(this, "Command1", "Command1", {612, 494, 110, 26})->hide();

    connect(btnClearJam, &QPushButton::clicked, this, &fServer::clearPrinter);
    connect(cmdEject, &QPushButton::clicked, this, &fServer::eject);
    connect(cmdReset, &QPushButton::clicked, this, &fServer::resetPrinter);
    connect(btnIHeight, &QPushButton::clicked, this, &fServer::setImageHeight);
    connect(cmdDisplayImage_, &QPushButton::clicked, this, &fServer::ShowNextSide);
    connect(cmdPrintScan, &QPushButton::clicked, this, &fServer::printImage);
    connect(cancelServer, &QPushButton::clicked, this, &QWidget::close);
    connect(btnScanAndDisplay_, &QPushButton::clicked, this, &fServer::scanAndDisplay);
    // Clear Printer and closeEvent emit this signal. Sender and receiver are the same object, so
    // the image server is closed before emit returns.
    connect(this, &fServer::closeImageServer, this, [this] { sequence_.imageServer().close(); });
}

void fServer::add(const std::string &line)
{
    lstEvents_->addItem(QString::fromStdString(line));
    lstEvents_->scrollToBottom();
}

void fServer::replaceLine(const std::string &old, const std::string &line)
{
    // Matches exact text only. When several lines match, the last one is rewritten, e.g. replacing
    // "Waiting" with "Done" changes the newest "Waiting" line. When none matches, the new line is
    // appended.
    const QList<QListWidgetItem *> found =
        lstEvents_->findItems(QString::fromStdString(old), Qt::MatchExactly);
    if (found.isEmpty())
        add(line);
    else
        found.back()->setText(QString::fromStdString(line));
}

void fServer::ShowError(std::string_view strModule, std::string_view strProcedure, long lngErrNumber,
                        std::string_view strErrDescription)
{
    imaging::ShowError(*this, strModule, strProcedure, lngErrNumber, strErrDescription);
}

void fServer::clearStatus()
{
    lstEvents_->clear();
}

void fServer::showBlank()
{
    // When Blank.bmp cannot be loaded, a white image the size of the picture box stands in.
    QImage picture = loadPicture(findLogoFile(context_.programFolder, "Blank.bmp")).image;
    if (picture.isNull()) {
        picture = QImage(image1_->size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
    }
    image1_->setScaledContents(true);
    image1_->setPixmap(QPixmap::fromImage(picture));
}

void fServer::showMicrText(const std::string &text)
{
    txtMicr_->setText(textFromBytes(text));
}

void fServer::showScan(const ShownScan &scan)
{
    shown_ = scan;
    // The size is always stored, but a scan without a file name changes no picture.
    if (!shown_.sImageFile.empty())
        showPicture(shown_.sImageFile, shown_.lImageWidth, shown_.lImageLength);
}

void fServer::enableScan(bool enabled)
{
    btnScanAndDisplay_->setEnabled(enabled);
}

void fServer::enableOtherSide(bool enabled)
{
    cmdDisplayImage_->setEnabled(enabled);
}

void fServer::enableMainScanButton()
{
    emit enableScanDisplayImage();
}

void fServer::showPicture(const std::string &fileName, std::uint32_t width, std::uint32_t length)
{
    showSideFile(fileName, width, length, "ProcessTIFFFile");
}

void fServer::showSideFile(const std::string &fileName, std::uint32_t width, std::uint32_t length,
                           std::string_view procedure)
{
    const std::optional<RunTimeError> failure = showInPictureBox(
        *image1_, widthInTwips, pictureTop, context_.images.path() / fileName, width, length);
    if (failure) {
        // On failure the blank picture replaces whatever was shown, and then the error is listed.
        showBlank();
        ShowError("fServer", procedure, failure->number, failure->description);
    }
}

void fServer::showTiffViewer()
{
    // frmTIFF names itself "frmTIFF" and is a child of this window, so a second click finds and
    // raises the same viewer instead of building another.
    auto *viewer = findChild<frmTIFF *>("frmTIFF", Qt::FindDirectChildrenOnly);
    if (!viewer)
        viewer = new frmTIFF(*this, context_.endProgram);
    viewer->show();
    viewer->raise();
}

void fServer::ShowNextSide()
{
    // Needs a scan that produced sides; the index moves on through nextSide and the file name is
    // rebuilt from it.
    if (shown_.lSideCount < 1) {
        add("No side image to show");
        return;
    }
    shown_.lSideIndex = nextSide(shown_.lSideIndex, shown_.lSideCount);
    shown_.sImageFile = sideImageFileName(shown_.lSideIndex);
    showSideFile(shown_.sImageFile, shown_.lImageWidth, shown_.lImageLength, "ShowNextSide");
}

ScanSource fServer::scanSource() const
{
    // Slip Table wins when checked, and Either is the result when neither Slip Table nor Front is
    // checked; in the same way, scanSides gives Face when neither Both nor Back is checked.
    if (optSlip_->isChecked())
        return ScanSource::SlipTable;
    return optFront_->isChecked() ? ScanSource::Front : ScanSource::Either;
}

ScanSides fServer::scanSides() const
{
    if (optGetBoth_->isChecked())
        return ScanSides::Both;
    return optGetBack_->isChecked() ? ScanSides::Back : ScanSides::Face;
}

bool fServer::onLink(std::string_view procedure, const std::function<void()> &steps)
{
    // Returns true only when steps ran to their end. A LinkError is listed as a device I/O error
    // and any other std::exception as an internal error. A thrown type outside std::exception is
    // not caught here.
    try {
        steps();
        return true;
    } catch (const LinkError &error) {
        ShowError("fServer", procedure, errorDeviceIo,
                  std::string("Device I/O error (") + error.what() + ")");
        return false;
    } catch (const std::exception &error) {
        // A USB port that is not open, or any other failure of a button's
        // steps, is listed; it never leaves the button's slot.
        ShowError("fServer", procedure, errorInternal, std::string("Internal error (") + error.what() + ")");
        return false;
    }
}

bool fServer::send(const Bytes &data, std::string_view procedure)
{
    // The link may wait, letting events run, for what a stopped scan still
    // sends; a close meanwhile waits for the button's end.
    bool sent = false;
    // Transmit runs inside runWork, so a close during it defers the window's deletion until the
    // send returns.
    runWork([&] { sent = onLink(procedure, [&] { context_.link.Transmit(data); }); });
    return sent;
}

void fServer::clearPrinter()
{
    // The result of onLink is not checked, so the stop steps below run even when the link failed.
    onLink("Clear Printer", [this] {
        context_.link.PurgeOutComm();
        context_.link.Transmit(cmd::realTimeRequest(0x02));
        context_.link.Transmit(cmd::realTimeRequest(0x03));
    });
    // It is Print Image's stop too: no band follows the clearing requests.
    printStopped_ = printing_;
    // The scan sequence is cancelled and its image server closed. The scan button is then enabled
    // here and in any window listening to enableScanDisplayImage.
    sequence_.cancel();
    emit closeImageServer();
    btnScanAndDisplay_->setEnabled(true);
    emit enableScanDisplayImage();
}

bool fServer::jobInProgress() const
{
    // True while context_.jobRunning() reports a job or a print is running. Eject, Reset Printer,
    // Set Image Height and Print Image do nothing while it holds.
    return context_.jobRunning() || printing_;
}

void fServer::eject()
{
    if (jobInProgress())
        return;
    clearStatus();
    send(cmd::gsBA(0x01), "Eject");
}

void fServer::resetPrinter()
{
    if (jobInProgress())
        return;
    send(cmd::reset(), "Reset Printer");
    clearStatus();
}

void fServer::setImageHeight()
{
    if (jobInProgress())
        return;
    const std::optional<int> height = imageHeightFromText(cboHeight_->currentText().toStdString());
    // A height that imageHeightFromText rejects only adds a status line, and nothing is sent.
    if (!height) {
        add("Invalid image height");
        return;
    }
    // Height and reset go in one transmission, with the reset after the height command.
    send(cmd::imageHeight(*height) + cmd::reset(), "Set Image Height");
}

void fServer::printImage()
{
    if (jobInProgress())
        return;
    // The file is read and the bands are sent a piece at a time with events
    // between, the busy state held so that no other job starts meanwhile and
    // no other job's bytes come between the bands. Clear Printer meanwhile
    // is the job's stop.
    runWork([this] {
        printing_ = true;
        printStopped_ = false;
        // printing_ goes back to false when printed leaves scope, whichever return ends the
        // lambda.
        ScopeEnd printed([this] { printing_ = false; });
        // The hourglass is held only when the context provides a busy pointer, and it is released
        // when hold leaves scope.
        std::optional<HourglassHold> hold;
        if (context_.busy)
            hold.emplace(*context_.busy);
        const fs::path file =
            shown_.sImageFile.empty() ? fs::path() : context_.images.path() / shown_.sImageFile;
        const PrintImageJob job = printImageFile(file, [this] { context_.link.letEventsRun(); });
        switch (job.outcome()) {
        case PrintImageJob::Outcome::NoScan:
            // The hourglass is dropped before the prompt, so the box is not shown under a busy
            // pointer.
            hold.reset();
            context_.prompter.show(Message{"No Scans Available for Printing", programTitle});
            return;
        case PrintImageJob::Outcome::Unreadable:
            ShowError("fServer", "Print Image", errorInvalidFormat,
                      "Invalid file format (" + job.reason() + ")");
            return;
        case PrintImageJob::Outcome::Ready:
            break;
        }
        // A string that failed ends the job: the rest would print a picture
        // with a band missing.
        for (std::size_t i = 0; i < job.stringCount() && !printStopped_; ++i) {
            if (!send(job.string(i), "Print Image"))
                break;
            context_.link.letEventsRun();
        }
    });
}

void fServer::closeEvent(QCloseEvent *event)
{
    // The sequence is cancelled and its server closed on every close, including one whose deletion
    // is deferred.
    sequence_.cancel();
    emit closeImageServer();
    // With delete-on-close off, accepting the event only hides the window; runWork deletes it once
    // its count reaches zero.
    if (working()) {
        // A scan's wait or Print Image is still on the stack: the window goes
        // once it returns. Print Image ends its document first.
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteAfterWork_ = true;
    }
    event->accept();
}

void fServer::keepOpen()
{
    // Undoes a deferred close: the pending deletion is dropped, and the window goes back to
    // deleting itself on its next close.
    deleteAfterWork_ = false;
    setAttribute(Qt::WA_DeleteOnClose);
}

void fServer::runWork(const std::function<void()> &work)
{
    // work_ counts nested calls. Print Image runs at 1, and each send inside it raises the count
    // to 2 and back, so only the outermost end, at 0, can delete the window. deleteLater is used
    // because a member of this object is still on the stack.
    ++work_;
    ScopeEnd end([this] {
        if (--work_ == 0 && deleteAfterWork_)
            deleteLater();
    });
    work();
}

void fServer::scanAndDisplay()
{
    // A scan is refused while one is running or a print is under way; other jobs of the program
    // are not checked here.
    if (sequence_.running() || printing_)
        return;
    runWork([this] { sequence_.run(scanSource(), scanSides()); });
}

} // namespace zel::imaging
