/*
 * Sends the capture and resend command sequences and binds them to the main window's buttons.
 * Capture runs as a print job, with the busy check and the "Printing..." box. Resend raises the
 * box itself and shows any link failure through reportLinkFailure.
 */
#include "image_capture.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "link/timer_waits.h"
#include "shell/demo_main.h"
#include "shell/global_defs.h"
#include "shell/job_frame.h"
#include "shell/main_tabs.h"

namespace zel {

void captureImage(PrinterLink &link, std::int16_t iClampDelay)
{
    // Drops pending input before the commands go out.
    link.PurgeInComm();
    // The clamp delay goes as set, whatever its value.
    link.Transmit(hex("1B 66 00") + byte(static_cast<std::uint8_t>(iClampDelay)));
    link.Transmit(cmd::captureCheckImage());
    // A fixed wait, not an answer, decides when the slip end goes.
    pauseOnTimer1(link, captureWaitMs);
    link.Transmit(cmd::slipEnd());
}

void resendImage(PrinterLink &link)
{
    link.PurgeInComm();
    link.Transmit(cmd::resendImage(0x0B));
    link.Transmit(cmd::resendImage(0x06));
    pauseOnTimer1(link, resendWaitMs);
}

namespace {

void captureClicked(JobContext &jobs)
{
    // Does nothing while another job holds the busy state.
    jobs.runPrintJob([&jobs] { captureImage(jobs.link(), jobs.defs().iClampDelay); });
}

// Resend has no busy guard: it runs while another job holds the pointer.
void resendClicked(JobContext &jobs)
{
    jobs.PrtMsgStart();
    reportLinkFailure(jobs.prompter(), [&jobs] { resendImage(jobs.link()); });
    jobs.PrtMsgEnd();
}

using CaptureButton = ButtonRow<void (*)(JobContext &)>;

constexpr CaptureButton captureButtons[] = {
    {"btnTab2Image", captureClicked},
    {"btnTab2ResendImage", resendClicked},
};

} // namespace

void attachImageCaptureButtons(DemoMain &main)
{
    JobContext &jobs = main.jobs();
    // Each row's action gets the window's JobContext.
    connectButtons(main, &main, captureButtons,
                   [&jobs](const CaptureButton &button) { button.action(jobs); });
}

} // namespace zel
