// The scan window: its Scan && Display button runs the scan sequence, which
// the window shows; it steps through the sides of a converted scan, prints
// the side shown, and sends the printer's clear, eject, reset and
// image-height commands.
#pragma once

#include "imaging/image_folder.h"
#include "imaging/scan_conversion.h"
#include "imaging/scan_sequence.h"
#include "link/bytes.h"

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
class BusyPointer;
class PrinterLink;
class Prompter;
} // namespace zel

namespace zel::imaging {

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
    // The program-wide busy state, held while Print Image sends its bands
    // with events between them, so no other job starts meanwhile.
    BusyPointer *busy = nullptr;
};

class fServer : public QWidget, public ScanView
{
    Q_OBJECT

public:
    // The window's width in twips, by which side images are centred.
    static constexpr double widthInTwips = 11115;

    explicit fServer(FServerContext context, QWidget *parent = nullptr);
    ~fServer() override;

    // The status list lstEvents.
    void add(const std::string &line) override;
    void replaceLine(const std::string &old, const std::string &line) override;
    void ShowError(std::string_view strModule, std::string_view strProcedure, long lngErrNumber,
                   std::string_view strErrDescription);
    void clearStatus() override;

    // Puts Logo/Blank.bmp in the picture box (a white picture when it is missing).
    void showBlank() override;
    void showMicrText(const std::string &text) override;
    void showScan(const ShownScan &scan) override;
    void enableScan(bool enabled) override;
    void enableOtherSide(bool enabled) override;
    void enableMainScanButton() override;

    // Shows a picture file of the image folder in a box sized for width x length.
    void showPicture(const std::string &fileName, std::uint32_t width, std::uint32_t length);
    // Other Side: the next side image, back to side 1 after the last.
    void ShowNextSide();

    // The options the scan reads when it starts.
    ScanSource scanSource() const;
    ScanSides scanSides() const;

    const ImageFolder &imageFolder() const { return context_.images; }
    const std::filesystem::path &programFolder() const { return context_.programFolder; }
    Prompter &prompter() { return context_.prompter; }
    PrinterLink &link() { return context_.link; }

    // Scan && Display; nothing while Print Image sends.
    void scanAndDisplay();
    bool scanning() const { return sequence_.running(); }
    // A scan or Print Image is on the stack, letting events run.
    bool working() const { return work_ > 0; }
    // Closed while working: the window goes when the work returns.
    bool closing() const { return deleteAfterWork_; }
    // Closed while working and shown again: the window stays.
    void keepOpen();
    ImageServer &imageServer() { return sequence_.imageServer(); }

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
    void buildControls();
    // The purge and the clearing requests at once; the stop of a scan and
    // of Print Image.
    void clearPrinter();
    // A job holds the busy state or Print Image sends: the buttons that send
    // do nothing, so no bytes come between another job's.
    bool jobInProgress() const;
    void eject();
    void resetPrinter();
    void setImageHeight();
    void printImage();
    // Runs work that lets events run; a close meanwhile waits for its end.
    void runWork(const std::function<void()> &work);
    void showTiffViewer();
    // Runs link operations; a failed link is reported in the status list.
    bool onLink(std::string_view procedure, const std::function<void()> &steps);
    bool send(const Bytes &data, std::string_view procedure);
    // Shows a picture file of the image folder by the display rule; the
    // blank picture and the reason in the list when it cannot be shown.
    void showSideFile(const std::string &fileName, std::uint32_t width, std::uint32_t length,
                      std::string_view procedure);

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
    ScanSequence sequence_;
    int work_ = 0;
    bool printing_ = false;
    // Clear Printer came while Print Image sent: no further string goes.
    bool printStopped_ = false;
    bool deleteAfterWork_ = false;
    ShownScan shown_;
};

} // namespace zel::imaging
