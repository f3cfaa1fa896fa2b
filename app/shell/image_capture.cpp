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
    link.PurgeInComm();
    // The clamp delay goes as set, whatever its value.
    link.Transmit(hex("1B 66 00") + byte(static_cast<std::uint8_t>(iClampDelay)));
    link.Transmit(cmd::captureCheckImage());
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

void captureClicked(DemoMain &main)
{
    main.runPrintJob([&main] { captureImage(main.link(), main.defs().iClampDelay); });
}

// Resend has no busy guard: it runs while another job holds the pointer.
void resendClicked(DemoMain &main)
{
    main.PrtMsgStart();
    reportLinkFailure(main.prompter(), [&main] { resendImage(main.link()); });
    main.PrtMsgEnd();
}

using CaptureButton = ButtonRow<void (*)(DemoMain &)>;

constexpr CaptureButton captureButtons[] = {
    {"btnTab2Image", captureClicked},
    {"btnTab2ResendImage", resendClicked},
};

} // namespace

void attachImageCaptureButtons(DemoMain &main)
{
    connectButtons(main, &main, captureButtons,
                   [&main](const CaptureButton &button) { button.action(main); });
}

} // namespace zel
