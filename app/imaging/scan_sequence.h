// The check scan, from the click on Scan && Display to the first side shown:
// the scan commands, the wait for the status reply, the image transfer over
// the image server (comm modes 2 and 3) or the USB receive queue (mode 4),
// the scan file and its conversion, the MICR text, and the recovery of a
// failed scan. It has no window: what it shows goes to a ScanView.
#pragma once

#include "imaging/image_folder.h"
#include "imaging/image_server.h"
#include "imaging/scan_conversion.h"
#include "imaging/scan_protocol.h"
#include "imaging/shown_scan.h"
#include "imaging/status_list.h"
#include "link/bytes.h"
#include "link/one_shot_timer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zel {
class PrinterLink;
}

namespace zel::imaging {

// What the scan shows, in the scan window's controls.
class ScanView : public StatusList
{
public:
    virtual void clearStatus() = 0;
    // The blank picture in place of the side image.
    virtual void showBlank() = 0;
    // The MICR text box; "" empties it.
    virtual void showMicrText(const std::string &text) = 0;
    // The scan whose side Print Image prints and Other Side steps through;
    // shows its side picture when it names one.
    virtual void showScan(const ShownScan &scan) = 0;
    // Scan && Display, Other Side, and the main window's "Scan/display ".
    virtual void enableScan(bool enabled) = 0;
    virtual void enableOtherSide(bool enabled) = 0;
    virtual void enableMainScanButton() = 0;
};

// The scan's own waits (not the main window's shared timer, so another job
// cannot cut them short or stretch them).
struct ScanTimings
{
    std::int32_t statusReplyMs = 25000;
    std::int32_t pauseMs = 3000;
};

struct ScanSetup
{
    PrinterLink &link;
    ImageFolder images;
    // The clock the scan's waits measure against; the steady clock when null.
    const Clock *clock = nullptr;
    ImageServerLimits imageLimits{};
    ScanTimings timings{};
};

class ScanSequence
{
public:
    enum class End {
        Displayed, // the scan came to its end (with or without a side shown)
        Failed,    // the printer was cleared after a bad status or transfer
        Error,     // stopped by an error, listed in three lines
        Cancelled, // Clear Printer or the window's close cut a wait short
    };

    ScanSequence(ScanSetup setup, ScanView &view);

    // Scan && Display with the options read when it is clicked. Link failures
    // end it as errors; nothing is thrown.
    End run(ScanSource source, ScanSides sides);
    bool running() const { return running_; }
    // Ends the scan's current wait; the scan then ends without another step.
    // A scan stopped in its writing leaves no file behind, even when the
    // program ends before the scan returns. What a stopped scan may still
    // send (its status reply, its image) is left for the link to take off.
    void cancel();
    ImageServer &imageServer() { return server_; }

private:
    End scan(CommMode mode, ScanSource source, ScanSides sides);
    // Steps 2 to 5: purges, the image server, the scan commands; an end when
    // the image server cannot listen.
    std::optional<End> startScan(CommMode mode, ScanSource source, ScanSides sides);
    // What a stopped scan may still send comes off the link first, and in
    // modes 2 and 3 its image connection is taken before this scan's server
    // listens; each wait says so in the list. Clear Printer or the window's
    // close end the waits.
    void awaitStoppedScan(CommMode mode);
    // Waits, letting events run, until that image connection has come and
    // ended, or can no longer come.
    void takeStoppedImageConnection(ImageServer &stoppedImage);
    // Step 6: waits for the status reply on the command link, letting events
    // run. True when the reply has come (it is left unread); throws
    // ConnectionLost as soon as the command link is lost.
    bool waitForStatusReply(CommMode mode);
    // A scan stopped before its reply: the link takes the reply off when it
    // comes before the reply time ends, and what a good reply announces.
    void leaveLateReplyToLink(CommMode mode, TimePoint replyTimeEnds);
    StatusReply readStatusReply(CommMode mode);
    std::optional<Bytes> receiveImage(CommMode mode, std::optional<std::uint32_t> announcedLength);
    // Takes what waits in the USB receive queue, up to the announced length.
    void takeUsbImage(Bytes &image, std::uint32_t announcedLength);
    // Writes the scan file and converts the same bytes; stops when the scan
    // is cancelled.
    ConversionResult convertImage(const Bytes &image);
    // Steps 10 to 13: the MICR text, the list, the pause, the buttons.
    End display(const ConversionResult &result, CommMode mode, ScanSource source, ScanSides sides);
    void showMicrText(ScanSource source, ScanSides sides, const std::optional<std::string> &micrText);
    void pause();
    // Step 7: clears the printer after a failed scan; `reason` is listed
    // unless empty.
    End recover(CommMode mode, const std::string &reason);
    // The scan's error handler: three lines, the image server closed, the
    // buttons enabled.
    End stopWithError(CommMode mode, long number, const std::string &description);
    // The end of a scan: Scan && Display, and the main window's button unless
    // in comm mode 1.
    void giveButtonsBack(CommMode mode);
    // Waits, letting events run, until `done` holds, `timer` has ticked or
    // the scan is cancelled; true when `done` held.
    bool waitFor(OneShotTimer &timer, const std::function<bool()> &done);
    const Clock &clock() const;

    ScanSetup setup_;
    ScanView &view_;
    ImageServer server_;
    bool running_ = false;
    bool cancelled_ = false;
    bool writing_ = false;
};

} // namespace zel::imaging
