// The scan window: shows a converted scan side by side, its MICR text and the
// status list, prints the side shown, and sends the printer's clear, eject,
// reset and image-height commands. The scan itself drives the window through
// its public operations.
#pragma once

#include "imaging/image_folder.h"
#include "imaging/scan_conversion.h"
#include "imaging/scan_protocol.h"
#include "imaging/shown_scan.h"
#include "imaging/status_list.h"
#include "imaging/ui/image_server.h"
#include "link/bytes.h"
#include "link/commands.h"
#include "link/one_shot_timer.h"
#include "shell/program_version.h"

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zel {
class PrinterLink;
class Prompter;
} // namespace zel

namespace zel::imaging {

// The scan's own waits (not the main window's shared timer, so another job
// cannot cut them short or stretch them).
struct ScanTimings
{
    std::int32_t statusReplyMs = 25000;
    std::int32_t pauseMs = 3000;
};

struct FServerContext
{
    PrinterLink &link;
    Prompter &prompter;
    ImageFolder images;
    // The program's folder, which holds Logo/Blank.bmp.
    std::filesystem::path programFolder;
    // True while a job holds the program-wide busy state: Print Image then
    // does nothing, so two documents never mix on the paper.
    std::function<bool()> jobRunning = [] { return false; };
    // The clock the scan's waits measure against; the steady clock when null.
    const Clock *clock = nullptr;
    ImageServerLimits imageLimits{};
    ScanTimings timings{};
    // What the TIFF header viewer's Exit does after closing the viewer: ends
    // the program in the running program, nothing more when empty.
    std::function<void()> endProgram{};
};

class fServer : public QWidget, public StatusList
{
    Q_OBJECT

public:
    // The window's width in twips, by which side images are centred.
    static constexpr double widthInTwips = 11115;

    explicit fServer(FServerContext context, QWidget *parent = nullptr);
    ~fServer() override;

    // The status list lstEvents.
    void add(const std::string &line) override;
    void ShowError(std::string_view strModule, std::string_view strProcedure, long lngErrNumber,
                   std::string_view strErrDescription);
    void clearStatus();

    // Puts Logo/Blank.bmp in the picture box (a white picture when it is missing).
    void showBlank();
    // After a conversion: the side count, side 1 as the side shown, and the
    // picture sized by the last image converted when the conversion shows one.
    void showConversion(const ConversionResult &result);
    // Shows a picture file of the image folder in a box sized for width x length.
    void showPicture(const std::string &fileName, std::uint32_t width, std::uint32_t length);
    // Other Side: the next side image, back to side 1 after the last.
    void ShowNextSide();
    // The MICR text of the scan; nothing changes without one.
    void ShowMicrText(const std::optional<std::string> &micrText);

    // The options the scan reads when it starts.
    ScanSource scanSource() const;
    ScanSides scanSides() const;

    const ImageFolder &imageFolder() const { return context_.images; }
    const std::filesystem::path &programFolder() const { return context_.programFolder; }
    Prompter &prompter() { return context_.prompter; }
    PrinterLink &link() { return context_.link; }

    // Scan && Display.
    void scanAndDisplay();
    bool scanning() const { return scanning_; }
    // Closed during a scan: the window goes when the scan returns.
    bool closing() const { return deleteAfterScan_; }
    ImageServer &imageServer() { return *Winsock_; }

    const ShownScan &shownScan() const { return shown_; }
    // Print Image prints the side this names; the TIFF viewer steps it too.
    void setShownScan(ShownScan scan) { shown_ = std::move(scan); }

signals:
    // The main window's "Scan/display " button is to be enabled.
    void enableScanDisplayImage();
    // Clear Printer and the window's unload end the image transfer.
    void closeImageServer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class ScanEnd { Displayed, Failed, Cancelled };
    ScanEnd runScan(CommMode mode, ScanSource source, ScanSides sides);
    // Waits, letting events run, until `done` holds or `timer` has ticked or
    // the scan is cancelled; true when `done` held.
    bool waitFor(OneShotTimer &timer, const std::function<bool()> &done);
    std::optional<Bytes> receiveImage(CommMode mode, std::optional<std::uint32_t> announcedLength);
    void recoverFromFailure(CommMode mode, const std::string &reason);
    void displayScan(ScanSource source, ScanSides sides, const std::optional<std::string> &micrText);
    void cancelScan();
    const Clock &clock() const;

    void buildControls();
    void clearPrinter();
    void eject();
    void resetPrinter();
    void setImageHeight();
    void printImage();
    void showTiffViewer();
    // Runs link operations; a failed link is reported in the status list.
    bool onLink(std::string_view procedure, const std::function<void()> &steps);
    bool send(const Bytes &data, std::string_view procedure);
    // Sizes and centres the picture box by the display rule.
    void placePicture(std::uint32_t width, std::uint32_t length);
    void showPixmapFile(const std::filesystem::path &file, std::string_view procedure);

    FServerContext context_;
    QLabel *image1_ = nullptr;
    QLineEdit *txtMicr_ = nullptr;
    QListWidget *lstEvents_ = nullptr;
    QRadioButton *optFront_ = nullptr;
    QRadioButton *optSlip_ = nullptr;
    QRadioButton *optEither_ = nullptr;
    QRadioButton *optGetFace_ = nullptr;
    QRadioButton *optGetBack_ = nullptr;
    QRadioButton *optGetBoth_ = nullptr;
    QComboBox *cboHeight_ = nullptr;
    QPushButton *btnScanAndDisplay_ = nullptr;
    QPushButton *cmdDisplayImage_ = nullptr;
    ImageServer *Winsock_ = nullptr;
    bool scanning_ = false;
    bool scanCancelled_ = false;
    bool deleteAfterScan_ = false;
    ShownScan shown_;
};

} // namespace zel::imaging
