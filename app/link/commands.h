// The printer's command set: one builder per command the program sends.
//
// Every command byte string the samples send comes from here (or from the
// prepared strings built on top of these). Parameters are checked against the
// values the program uses; a value outside them is a programming error and
// throws std::invalid_argument. Builders return the bytes of one command and
// leave it to the caller how many commands go out in one transmit.
#pragma once

#include "bytes.h"

#include <string_view>

namespace zel {

// Parameter n of the station select command 1B 63 30 n.
enum class StationSelect : std::uint8_t {
    Slip = 0x04,    // start of every slip, check, MICR, passbook, envelope and cash-in job
    Receipt = 0x02, // receipt jobs, the diagnostics report, the image print, after a check flip
    EndSlip = 0x01, // end of most slip jobs
};

// Parameter n of the paper type command 1D 81 n 00.
enum class PaperType : std::uint8_t {
    Monochrome = 0x00,
    Q750RB = 0x01, // red/black
    Q740BB = 0x04, // blue/black
    Q740GB = 0x05, // green/black
    Q740RB = 0x05, // red/black: the printer takes the same code as Q740GB
};

// Parameter n of the print mode command ESC ! n.
enum class PrintMode : std::uint8_t {
    Normal = 0x00,
    SmallFont = 0x01,
    Emphasized = 0x08,
    DoubleHigh = 0x10,
    DoubleHighEmphasized = 0x18,
    DoubleHighEmphasizedExtraBits = 0x1E, // sent as is, two bits beyond the usual set
    DoubleWide = 0x20,
    DoubleHighWide = 0x30,
};

enum class Justification { Left, Centre, Right };

// Some samples send a switch parameter as the byte 00/01, others as the
// ASCII digit '0'/'1'; the printer takes both and the bytes must stay as sent.
enum class ParameterForm { Byte, Digit };

// Parameter n of the position of the human-readable bar code text, GS H n.
enum class HriPosition : std::uint8_t { Above = 0x01, Below = 0x02 };

// Parameter m of the bit-image command ESC * m nL nH.
enum class BitImageMode : std::uint8_t {
    SingleDensity8Dot = 0x00,  // one byte per column
    DoubleDensity24Dot = 0x21, // three bytes per column
};

// Parameter n of the image channel select 1D B1 n 00.
enum class ImageChannel : std::uint8_t { Usb = 0x00, Network = 0x01 };

// Parameter s of the start scan command 1D B8 01 s d.
enum class ScanSource : std::uint8_t { SlipTable = 0x01, Front = 0x02, Either = 0x03 };

namespace cmd {

// Initialise, reset, real-time requests and error recovery.
Bytes initialize();           // 1B 40
Bytes reset();                // 1D FF
Bytes clearError();           // 1D 03 02
Bytes slipEnd();              // 1D 03 03
Bytes realTimeRequest(int n); // 10 05 n; n = 02, 03, 06
// The printer carries a real-time request out at once and sends nothing back.
bool isRealTimeRequest(const Bytes &data);

// Print mode and character attributes.
Bytes printMode(PrintMode mode); // 1B 21 n
Bytes characterSizeNormal();     // 1D 21 00
Bytes emphasized(bool on);       // 1B 45 n
Bytes underline(bool on);        // 1B 2D n
Bytes whiteOnBlack(bool on);     // 1D 42 n
Bytes italic(bool on);           // 1B 49 n
Bytes unidirectional(bool on);   // 1B 55 n

// Justification, rotation and page mode. The digit form exists for left and
// centred only.
Bytes justify(Justification justification, ParameterForm form = ParameterForm::Byte); // 1B 61 n
Bytes rotateClockwise(bool on, ParameterForm form = ParameterForm::Byte);             // 1B 56 n
Bytes upsideDown(bool on);                                                            // 1B 7B n
Bytes selectPageMode();                                                               // 1B 4C
Bytes pageModePrintArea(int x, int y, int width, int height); // 1B 57, four 16-bit values low byte first
Bytes pageModeDirection(int n);                               // 1B 54 n; n = 01
Bytes formFeed();                                             // 0C

// Station select and slip handling.
Bytes selectStation(StationSelect station); // 1B 63 30 n
Bytes clampDelay(int first, int tenths);    // 1B 66 t1 t2; t1 = 00 or 10; t2 = 01, 05, 0A, 10, 14
Bytes releasePaper();                       // 1B 71
Bytes clampRelease();                       // 18
Bytes paperSensorStatus();                  // 1B 76; the printer answers one status byte
Bytes gsDc4(int n);                         // 1D 14 n; n = 02, 03, 05, 0A, 15
Bytes gsNak(int n);                         // 1D 15 n; n = 04
Bytes dc4(int n);                           // 14 n; n = 02, 05, 06, 07, 09
Bytes dc4(int n, int m);                    // 14 n m; only 14 08 1A
Bytes nak(int n);                           // 15 n; n = 02, 04, 05, 06, 09, 0A, 0B, 0D, 10, 15, 1D
Bytes syn(int n);                           // 16 n; n = 00, 02, 03, 0C
Bytes escDc4(int n);                        // 1B 14 n; n = 11, 12, 19, 21, 22
Bytes escDc2();                             // 1B 12
Bytes usTilde(int n);                       // 1F 7E 01 n; n = 01, 02
Bytes dle();                                // 10

// Feed, cut, end of document and drawer.
Bytes lineFeed();              // 0A
Bytes feedDots(int n);         // 1B 4A n
Bytes feedLines(int n);        // 1B 64 n; n = 01 to 07, 0A
Bytes reverseFeedLines(int n); // 1B 65 n; n = 01, 03, 09, 0C, 14
Bytes partialCut();            // 1B 6D
Bytes feedAndCut(int n);       // 1D 56 42 n; n = 40
Bytes endOfReceipt();          // 19, sent after the final feed instead of a cut
Bytes escSyn(int n);           // 1B 16 n; n = 02
Bytes escBel();                // 1B 07
Bytes drawerKick(int pulse);   // 1B 70 00 t t; t = 32 or 64

// Bar codes.
Bytes barCodeHeight(int dots);               // 1D 68 n; n = 40, 41, 43
Bytes barCodeWidth(int n);                   // 1D 77 n; n = 02, 03, 04
Bytes hriPosition(HriPosition position);     // 1D 48 n
Bytes barCodeUpcA(std::string_view digits);  // 1D 6B 00, 11 digits, 00
Bytes barCodeEan13(std::string_view digits); // 1D 6B 02, 12 digits, 00
Bytes barCodeCode39(std::string_view data);  // 1D 6B 04, data, 00
Bytes barCodeCode128(std::string_view data); // 1D 6B 49 n, n data bytes
Bytes barCodeSymbology0A();                  // 1D 6B 0A; the data follow in the next transmit
Bytes barCodeData0A(std::string_view data);  // data, 00: the transmit after barCodeSymbology0A
Bytes code128Block(bool begin);              // 1D 6B FF n; 01 before, 00 after a CODE128 block

// Logos and bit images.
Bytes logoSelect(int number);                                // 1D 23 n
Bytes printLogo(int mode);                                   // 1D 2F m; m = 00 or 03
Bytes logoDownload(int number, std::string_view file);       // 1D 23 n, then the file unchanged
Bytes logoBitmapDownload(std::string_view file);             // 1D 23 1D 1B, then the file unchanged
Bytes defineBitImage(int x, int y, std::string_view data);   // 1D 2A x y, 8 * x * y data bytes
Bytes bitImage(BitImageMode mode, std::string_view columns); // 1B 2A m nL nH, whole columns
Bytes gsA1();                                                // 1D A1
Bytes gs99(int a, int b, int c, int d);                      // 1D 99 a b c d; 01 F2 90 00 or 00 00 00 00

// Two-colour printing and paper type.
Bytes printColour(int n);                             // 1B 72 n; n = 00, 01, 02
Bytes gs8C(int a, int b);                             // 1D 8C a b; 00 00, 03 17, 06 17
Bytes gs8D(int a, int b);                             // 1D 8D a b; 02 02, 00 02
Bytes gs90(int a, int b, int c, int d, int e, int f); // 1D 90; 02 0A 02 30 0C 03 or 05 0C 01 30 0A 03
Bytes gs8B(int a, int b, int c);                      // 1D 8B a b c; 0D 45 17
Bytes paperType(PaperType type); // 1D 81 n 00; the caller sends reset() in the same transmit

// Legacy colorization settings, applied by the reset that follows them.
Bytes disableLegacyLogos(); // 1F 03 16 00
// 1F 03 group k p..: group 16 with k = 01, 02, 04 (two bytes) or 03 (three
// bytes); group 17 with k = 01, 02 (two bytes).
Bytes colorizationSetting(int group, int k, std::string_view parameters);

// Flash memory.
Bytes eraseFlash(); // 1D 40 31; the printer answers when done
Bytes gsQuoteOne(); // 1D 22 31

// MICR, check flip and check image capture.
Bytes micrRead();          // 1B 77 01
Bytes flipCheck();         // 1B 77 46
Bytes captureCheckImage(); // 1B 77 97 01
Bytes resendImage(int n);  // 1F 49 n; n = 0B, 06

// Check image scanning.
Bytes imageChannelSelect(ImageChannel channel); // 1D B1 n 00
Bytes gsB3();                                   // 1D B3 00 07 00
Bytes startScan(ScanSource source, int sides);  // 1D B8 01 s d; d = 00, 01, 02
Bytes gsBA(int n);                              // 1D BA n; n = 01 ejects, 02 asks for the image
// 1F 06 95 nL nH. The list offers 576, 500 and 424 but the operator may type
// another height, so any 16-bit value is taken; the caller checks typed text.
Bytes imageHeight(int dots);

// Printer information query; its answers have a fixed length per n.
Bytes printerQuery(int n); // 1D 49 40 n; n = 23, 27, 83, 87, 8B, 8F, 93, 97, A3, A7, AF

} // namespace cmd
} // namespace zel
