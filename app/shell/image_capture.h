// The main window's check image capture buttons: Capture Image sends the
// clamp delay, the capture command and, after a fixed wait, the slip end;
// Resend Image asks the printer to send the image again. Neither reads an
// answer.
#pragma once

#include <cstdint>

namespace zel {

class DemoMain;
class PrinterLink;

inline constexpr std::int32_t captureWaitMs = 7000;
inline constexpr std::int32_t resendWaitMs = 5000;

void captureImage(PrinterLink &link, std::int16_t iClampDelay);
void resendImage(PrinterLink &link);

// Connects btnTab2Image and btnTab2ResendImage of the main window.
void attachImageCaptureButtons(DemoMain &main);

} // namespace zel
