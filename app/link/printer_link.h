// The printer link: the one set of operations through which the program
// talks to the printer, carried out on the transport of the comm mode, the
// shared one-shot timer Timer1 with the waits built on it, and the opening of
// the link with its retry-or-exit boxes.
#pragma once

#include "busy_pointer.h"
#include "bytes.h"
#include "clock.h"
#include "comm_mode_chooser.h"
#include "connection_settings.h"
#include "event_pump.h"
#include "one_shot_timer.h"
#include "program_control.h"
#include "prompter.h"
#include "transfer_drain.h"
#include "transport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zel {

// The maker's support address shown in the box of an unexpected error.
inline constexpr const char *supportAddress = "support@zel.example";

struct LinkServices
{
    const Clock &clock;
    EventPump &pump;
    Prompter &prompter;
    ProgramControl &program;
    CommModeChooser &chooser;
    BusyPointer &busy;
};

struct LinkTransports
{
    Transport &serial; // modes 1 and 2
    Transport &tcp;    // mode 3, and the proof of the image port in mode 2
    Transport &usb;    // mode 4
};

class PrinterLink
{
public:
    // The link reads the comm mode and the settings where the program keeps
    // them, and writes the mode the operator picks back there.
    PrinterLink(CommMode &iCommMode, const ConnectionSettings &settings, LinkServices services,
                LinkTransports transports);

    // The operations of the link. In a mode outside 1 to 4 they do nothing,
    // read "" and count 0.
    Bytes ReadData(std::int16_t numBytes);
    // Waits, letting events run, until what a stopped transfer still owes on
    // the link is in or can no longer come (unless `sData` is a real-time
    // request), and while the link is busy (no time-out), then sends `sData`
    // in one write. Throws LinkError when the transport fails, ConnectionLost
    // when the connection is gone (see reportLoss).
    void Transmit(const Bytes &sData);
    void PurgeInComm();
    void PurgeOutComm();
    std::int32_t InputDataLen();
    bool CommIsBusy();
    // Closes the transport of the mode; the serial port counts as closed
    // afterwards in every mode.
    void CloseComm();

    // `bytes` more of a transfer that was stopped (the rest of a check image
    // announced over USB) will arrive on the link of the current mode; they
    // are taken off it as they come, and ReadData, InputDataLen and
    // PurgeInComm first wait, letting events run, until they are in or
    // nothing has come for idleMs; so does Transmit, but for a real-time
    // request.
    void dropRestOfTransfer(std::uint64_t bytes, std::int32_t idleMs);
    // A reply of `length` bytes to a command of a stopped scan may still
    // arrive on the link of the current mode within withinMs; it is taken off
    // as the rest of a transfer is, and `after` tells what follows it.
    void dropLateReply(std::size_t length, std::int32_t withinMs, std::int32_t idleMs, AfterReply after);
    // A stopped scan's image connection may still come within withinMs.
    void dropTransferElsewhere(std::int32_t withinMs) { drain_.expectElsewhere(withinMs); }
    // Bytes of a stopped transfer are still owed on the link of the mode.
    bool restOfTransferOwed();
    // Of them, the stopped command's reply has not come yet.
    bool lateReplyOwed() { return restOfTransferOwed() && drain_.replyOwed(); }
    // A good late reply announced a transfer on a channel of its own (the
    // image connection); it may come for this long.
    bool transferElsewhereOwed() const { return drain_.owedElsewhere(); }
    Milliseconds transferElsewhereRemaining() const { return drain_.elsewhereRemaining(); }
    void forgetTransferElsewhere() { drain_.forgetElsewhere(); }
    // Waits, letting events run, until they are in, as the reads do, or
    // until `giveUp` holds.
    void awaitRestOfTransfer(const std::function<bool()> &giveUp);

    // Shows the comm-mode dialog and opens the link of the chosen mode. On a
    // failure a box offers OK (dialog again, then retry with the mode and
    // settings picked there) or Cancel (the program ends).
    void OpenComm();
    // The printer dropped the TCP connection (it restarts after a reset
    // command): connects again as OpenComm does, without the first dialog,
    // while the link is idle or a pause waits for no answer. Does nothing
    // outside mode 3, while the connection stands, inside an answer wait,
    // inside a command sent in pieces, inside events a job lets run between
    // its writes (a handler running there pauses in the middle of that job),
    // while a job holds the busy state outside a pause (its next pause or its
    // end connects), and after a job was told that the connection is lost
    // (its end connects).
    void ReconnectAfterReset();
    // A job is over: a connection it was told is lost, or that dropped after
    // its last pause, is made again as ReconnectAfterReset does. Does nothing
    // while a job holds the busy state; that job's end calls it again.
    void ReconnectAfterJob();
    // Sends one command whose pieces `send` transmits with pauses between
    // them (a logo and its chunks). A loss noticed in those pauses ends the
    // job with ConnectionLost instead of connecting again: a restarted
    // printer would take the rest of the command for commands and text.
    void sendInPieces(const std::function<void()> &send);
    // Why the link of the current mode is gone (the printer closed or reset
    // the connection, the device hung up); nothing while it stands.
    std::optional<std::string> lostConnection();

    // A fixed 1 s pause, then up to 20 s until the link is ready (not busy,
    // and clear to send on the serial link). Silent on time-out.
    void WaitForPrinter();
    // Waits lTime tenths of a second on Timer1.
    void WaitTime(std::int32_t lTime);

    // Arms Timer1 with `intervalMs` and lets events run until `done` holds
    // (Timer1 is then stopped) or Timer1 has run out; `done` is tested once
    // more after the time is up. True when `done` held.
    bool waitOnTimer1(std::int32_t intervalMs, const std::function<bool()> &done);
    // waitOnTimer1 for an answer of the printer: when the link is lost while
    // `answered` does not hold, throws ConnectionLost at once, since no
    // answer can come any more.
    bool awaitAnswer(std::int32_t intervalMs, const std::function<bool()> &answered);
    // The same on a timer of the caller's own, which the caller has armed.
    bool awaitAnswer(OneShotTimer &timer, const std::function<bool()> &answered);

    // The shared one-shot timer; samples arm it and poll it with waitStep().
    OneShotTimer &Timer1() { return timer1_; }
    // One step of a polling loop: lets events run, then sleeps until the
    // next event or Timer1's tick, whichever comes first. While a job holds
    // the busy state, these events run between its writes (see
    // ReconnectAfterReset).
    void waitStep();
    // Lets queued events run once, without sleeping; as waitStep for a job.
    void letEventsRun();

    // The clock Timer1 runs on, for waits that span several timer waits.
    const Clock &clock() const { return services_.clock; }

    CommMode commMode() const { return iCommMode_; }
    // The serial port of modes 1 and 2 is open: opened, and its device has
    // not hung up since.
    bool bPortOpen() { return bPortOpen_ && transports_.serial.PortOpen(); }
    const ConnectionSettings &settings() const { return settings_; }

private:
    Transport *transportOfMode();
    // The transport of the mode, once the rest of a stopped transfer on it is in.
    Transport *transportToRead();
    bool ready();
    void chooseCommMode();
    // Opens the link of the current mode until it stands or the program ends;
    // returns true when step 4 (purging the input) is due.
    bool openAtRetryPoint();
    void openSerial();
    bool openUsb();
    void explainUnavailableUsb();
    bool waitOn(OneShotTimer &timer, const std::function<bool()> &done, bool forAnswer);
    // Runs `turn`, which lets events run; while a job holds the busy state,
    // as a turn between that job's writes.
    void runTurn(const std::function<void()> &turn);
    // A new connection now would carry the rest of a job's stream: an answer
    // wait, a command sent in pieces or a turn between a job's writes is
    // under way.
    bool streamUnderway() const;
    void connectTcp();
    // Throws ConnectionLost. A loss is told once in a spell of the busy
    // state: the handlers that were waiting inside the same job get it as
    // told before. Over TCP inside a job the box says the program connects
    // again (the job's end makes the attempt); otherwise it sends the
    // operator to Comm Setup.
    [[noreturn]] void reportLoss(const std::string &why);

    CommMode &iCommMode_;
    const ConnectionSettings &settings_;
    LinkServices services_;
    LinkTransports transports_;
    OneShotTimer timer1_;
    TransferDrain drain_;
    bool bPortOpen_ = false;
    bool reconnecting_ = false;
    int answerWaits_ = 0;
    int pauses_ = 0;
    int commandsInPieces_ = 0;
    int turnsBetweenWrites_ = 0;
    // A job was told the connection is lost; it stays so until an open or
    // the end of the job.
    bool lossReported_ = false;
    // The spell of the busy state in which the loss was told, if any.
    std::optional<std::uint64_t> lossToldInSpell_;
    bool usbUnavailableShown_ = false;
};

// The text Comm1.Settings takes: " 115200,n, 8, 1" for the defaults.
std::string serialSettingsText(const ConnectionSettings &settings);

// The failure boxes of opening the link.
Message usbFailureMessage();
// Why USB cannot work in this run, and how to mend that.
Message usbUnavailableMessage(const LinkUnavailable &why);
Message serialFailureMessage(std::int32_t errorNumber, const std::string &description);
Message tcpFailureMessage(std::int32_t socketState);

} // namespace zel
