/*
 * Builds the byte string of each printer command as a fixed prefix from hex text followed by
 * parameter bytes. Every parameter first passes a checker from the anonymous namespace. checked
 * handles single values from a fixed list, checkedByte any byte, checkedGroup multi-byte
 * parameters sent only as whole groups, and littleEndian16 16-bit values. Each checker throws
 * std::invalid_argument naming the command and the value. The builders share no state and can be
 * called in any order.
 */
#include "commands.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace zel::cmd {
namespace {

// Renders a value for error text: 0 to 255 goes through toHex, anything else is shown in decimal,
// so 300 reads "300" rather than a truncated byte.
std::string describe(int value)
{
    if (value < 0 || value > 0xFF)
        return std::to_string(value);
    return toHex(byte(static_cast<std::uint8_t>(value)));
}

std::uint8_t checked(int value, std::initializer_list<int> allowed, const char *command)
{
    // Linear search of the allowed list. Every list passed in holds byte values, so the cast below
    // cannot wrap. For example realTimeRequest(0x04) throws because 04 is not among 02, 03 and 06.
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end())
        throw std::invalid_argument(std::string(command) + ": parameter " + describe(value) +
                                    " is not one the printer is sent");
    return static_cast<std::uint8_t>(value);
}

// Range check for parameters where any byte is accepted. It also runs before values are packed
// into a group, so 0x117 is rejected instead of wrapping to 0x17 and matching a group.
std::uint8_t checkedByte(int value, const char *command)
{
    if (value < 0 || value > 0xFF)
        throw std::invalid_argument(std::string(command) + ": parameter " + describe(value) +
                                    " does not fit a byte");
    return static_cast<std::uint8_t>(value);
}

// Several parameter bytes that are only ever sent as one of a few fixed groups.
Bytes checkedGroup(const Bytes &parameters, std::initializer_list<std::string_view> allowed,
                   const char *command)
{
    // The whole parameter string must equal one group. For example gs8C(0x03, 0x17) builds 03 17
    // and passes, while gs8C(0x03, 0x00) throws even though each byte fits on its own.
    if (std::find(allowed.begin(), allowed.end(), std::string_view(parameters)) == allowed.end())
        throw std::invalid_argument(std::string(command) + ": parameters " + toHex(parameters) +
                                    " are not ones the printer is sent");
    return parameters;
}

// 16-bit value, low byte first.
Bytes littleEndian16(int value, const char *command)
{
    // Negative values throw too. For example 576 is 0x0240 and goes out as 40 02.
    if (value < 0 || value > 0xFFFF)
        throw std::invalid_argument(std::string(command) + ": " + std::to_string(value) +
                                    " does not fit 16 bits");
    return bytes({static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
}

std::uint8_t switchByte(bool on)
{
    return on ? 0x01 : 0x00;
}

std::uint8_t switchByte(bool on, ParameterForm form)
{
    const std::uint8_t value = switchByte(on);
    // The digit form turns 0 and 1 into the ASCII characters '0' (0x30) and '1' (0x31).
    return form == ParameterForm::Digit ? static_cast<std::uint8_t>('0' + value) : value;
}

bool allDigits(std::string_view text)
{
    // An empty view counts as all digits; the bar code builders check the length first.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bar code data that ends at a NUL must not hold one.
void checkNoNul(std::string_view data, const char *command)
{
    if (data.find('\0') != std::string_view::npos)
        throw std::invalid_argument(std::string(command) + ": data hold a 00 byte, which ends them early");
}

Bytes nulTerminatedBarCode(std::uint8_t symbology, std::string_view data)
{
    // Layout is 1D 6B, symbology, data, 00. Callers must already have made sure the data hold no
    // 00 byte.
    return hex("1D 6B") + byte(symbology) + Bytes(data) + byte(0x00);
}

} // namespace

Bytes initialize()
{
    return hex("1B 40");
}

Bytes reset()
{
    return hex("1D FF");
}

Bytes clearError()
{
    return hex("1D 03 02");
}

Bytes slipEnd()
{
    return hex("1D 03 03");
}

Bytes realTimeRequest(int n)
{
    return hex("10 05") + byte(checked(n, {0x02, 0x03, 0x06}, "realTimeRequest"));
}

bool isRealTimeRequest(const Bytes &data)
{
    // Only the length and the 10 05 prefix are checked, so any third byte matches, not just 02, 03
    // and 06.
    return data.size() == 3 && data.compare(0, 2, hex("10 05")) == 0;
}

Bytes printMode(PrintMode mode)
{
    // The enum value is the parameter byte itself, so combined values such as DoubleHighEmphasized
    // go out as they are.
    return hex("1B 21") + byte(static_cast<std::uint8_t>(mode));
}

Bytes characterSizeNormal()
{
    return hex("1D 21 00");
}

Bytes emphasized(bool on)
{
    return hex("1B 45") + byte(switchByte(on));
}

Bytes underline(bool on)
{
    return hex("1B 2D") + byte(switchByte(on));
}

Bytes whiteOnBlack(bool on)
{
    return hex("1D 42") + byte(switchByte(on));
}

Bytes italic(bool on)
{
    return hex("1B 49") + byte(switchByte(on));
}

Bytes unidirectional(bool on)
{
    return hex("1B 55") + byte(switchByte(on));
}

Bytes justify(Justification justification, ParameterForm form)
{
    // Right has only the byte form 02. Left and Centre map to 00 and 01, or to '0' and '1' in
    // digit form; for example justify(Centre, Digit) gives 1B 61 31.
    if (justification == Justification::Right) {
        if (form == ParameterForm::Digit)
            throw std::invalid_argument("justify: right justification has no digit form");
        return hex("1B 61 02");
    }
    return hex("1B 61") + byte(switchByte(justification == Justification::Centre, form));
}

Bytes rotateClockwise(bool on, ParameterForm form)
{
    return hex("1B 56") + byte(switchByte(on, form));
}

Bytes upsideDown(bool on)
{
    return hex("1B 7B") + byte(switchByte(on));
}

Bytes selectPageMode()
{
    return hex("1B 4C");
}

Bytes pageModePrintArea(int x, int y, int width, int height)
{
    const char *command = "pageModePrintArea";
    // Each value is checked and encoded separately, in the order x, y, width, height; the first
    // one outside 0 to 65535 throws.
    return hex("1B 57") + littleEndian16(x, command) + littleEndian16(y, command) +
           littleEndian16(width, command) + littleEndian16(height, command);
}

Bytes pageModeDirection(int n)
{
    return hex("1B 54") + byte(checked(n, {0x01}, "pageModeDirection"));
}

Bytes formFeed()
{
    return hex("0C");
}

Bytes selectStation(StationSelect station)
{
    // The fixed 30 sits between the command and the station byte, so Slip gives 1B 63 30 04.
    return hex("1B 63 30") + byte(static_cast<std::uint8_t>(station));
}

Bytes clampDelay(int first, int tenths)
{
    // The two parameters are checked against separate lists; clampDelay(0x10, 0x0A) gives 1B 66 10
    // 0A.
    return hex("1B 66") + byte(checked(first, {0x00, 0x10}, "clampDelay")) +
           byte(checked(tenths, {0x01, 0x05, 0x0A, 0x10, 0x14}, "clampDelay"));
}

Bytes releasePaper()
{
    return hex("1B 71");
}

Bytes clampRelease()
{
    return hex("18");
}

Bytes paperSensorStatus()
{
    return hex("1B 76");
}

Bytes gsDc4(int n)
{
    return hex("1D 14") + byte(checked(n, {0x02, 0x03, 0x05, 0x0A, 0x15}, "gsDc4"));
}

Bytes gsNak(int n)
{
    return hex("1D 15") + byte(checked(n, {0x04}, "gsNak"));
}

Bytes dc4(int n)
{
    return hex("14") + byte(checked(n, {0x02, 0x05, 0x06, 0x07, 0x09}, "dc4"));
}

Bytes dc4(int n, int m)
{
    // Both bytes are range-checked before the group compare, and only the pair 08 1A passes.
    return hex("14") +
           checkedGroup(bytes({checkedByte(n, "dc4"), checkedByte(m, "dc4")}), {hex("08 1A")}, "dc4");
}

Bytes nak(int n)
{
    return hex("15") +
           byte(checked(n, {0x02, 0x04, 0x05, 0x06, 0x09, 0x0A, 0x0B, 0x0D, 0x10, 0x15, 0x1D}, "nak"));
}

Bytes syn(int n)
{
    return hex("16") + byte(checked(n, {0x00, 0x02, 0x03, 0x0C}, "syn"));
}

Bytes escDc4(int n)
{
    return hex("1B 14") + byte(checked(n, {0x11, 0x12, 0x19, 0x21, 0x22}, "escDc4"));
}

Bytes escDc2()
{
    return hex("1B 12");
}

Bytes usTilde(int n)
{
    return hex("1F 7E 01") + byte(checked(n, {0x01, 0x02}, "usTilde"));
}

Bytes dle()
{
    return hex("10");
}

Bytes lineFeed()
{
    return hex("0A");
}

Bytes feedDots(int n)
{
    return hex("1B 4A") +
           byte(checked(n,
                        {0x00, 0x04, 0x0D, 0x0E, 0x10, 0x1E, 0x28, 0x32, 0x3C, 0x4B, 0x55, 0x80, 0xFA, 0xFF},
                        "feedDots"));
}

Bytes feedLines(int n)
{
    return hex("1B 64") + byte(checked(n, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0A}, "feedLines"));
}

Bytes reverseFeedLines(int n)
{
    return hex("1B 65") + byte(checked(n, {0x01, 0x03, 0x09, 0x0C, 0x14}, "reverseFeedLines"));
}

Bytes partialCut()
{
    return hex("1B 6D");
}

Bytes feedAndCut(int n)
{
    return hex("1D 56 42") + byte(checked(n, {0x40}, "feedAndCut"));
}

Bytes endOfReceipt()
{
    return hex("19");
}

Bytes escSyn(int n)
{
    return hex("1B 16") + byte(checked(n, {0x02}, "escSyn"));
}

Bytes escBel()
{
    return hex("1B 07");
}

Bytes drawerKick(int pulse)
{
    // The checked pulse byte is sent twice, as both t parameters of 1B 70 00 t t.
    const std::uint8_t time = checked(pulse, {0x32, 0x64}, "drawerKick");
    return hex("1B 70 00") + byte(time) + byte(time);
}

Bytes barCodeHeight(int dots)
{
    return hex("1D 68") + byte(checked(dots, {0x40, 0x41, 0x43}, "barCodeHeight"));
}

Bytes barCodeWidth(int n)
{
    return hex("1D 77") + byte(checked(n, {0x02, 0x03, 0x04}, "barCodeWidth"));
}

Bytes hriPosition(HriPosition position)
{
    return hex("1D 48") + byte(static_cast<std::uint8_t>(position));
}

Bytes barCodeUpcA(std::string_view digits)
{
    // The length and digit checks also keep 00 out of the data, so no separate NUL check is
    // needed.
    if (digits.size() != 11 || !allDigits(digits))
        throw std::invalid_argument("barCodeUpcA: needs 11 digits, got \"" + std::string(digits) + "\"");
    return nulTerminatedBarCode(0x00, digits);
}

Bytes barCodeEan13(std::string_view digits)
{
    if (digits.size() != 12 || !allDigits(digits))
        throw std::invalid_argument("barCodeEan13: needs 12 digits, got \"" + std::string(digits) + "\"");
    return nulTerminatedBarCode(0x02, digits);
}

Bytes barCodeCode39(std::string_view data)
{
    checkNoNul(data, "barCodeCode39");
    return nulTerminatedBarCode(0x04, data);
}

Bytes barCodeCode128(std::string_view data)
{
    // The length byte comes before the data instead of a 00 terminator, so 00 bytes in the data
    // are allowed. The count must fit one byte and be at least one.
    if (data.empty() || data.size() > 0xFF)
        throw std::invalid_argument("barCodeCode128: needs 1 to 255 data bytes, got " +
                                    std::to_string(data.size()));
    return hex("1D 6B 49") + byte(static_cast<std::uint8_t>(data.size())) + Bytes(data);
}

Bytes barCodeSymbology0A()
{
    return hex("1D 6B 0A");
}

Bytes barCodeData0A(std::string_view data)
{
    checkNoNul(data, "barCodeData0A");
    return Bytes(data) + byte(0x00);
}

Bytes code128Block(bool begin)
{
    return hex("1D 6B FF") + byte(switchByte(begin));
}

Bytes logoSelect(int number)
{
    return hex("1D 23") + byte(checkedByte(number, "logoSelect"));
}

Bytes printLogo(int mode)
{
    return hex("1D 2F") + byte(checked(mode, {0x00, 0x03}, "printLogo"));
}

Bytes logoDownload(int number, std::string_view file)
{
    // The number goes through logoSelect's byte check; the file bytes are appended without any
    // check.
    return logoSelect(number) + Bytes(file);
}

Bytes logoBitmapDownload(std::string_view file)
{
    return hex("1D 23 1D 1B") + Bytes(file);
}

Bytes defineBitImage(int x, int y, std::string_view data)
{
    const std::uint8_t width = checkedByte(x, "defineBitImage");
    const std::uint8_t height = checkedByte(y, "defineBitImage");
    // This is computed in size_t after both values pass checkedByte, so the largest case, 8 * 255
    // * 255 = 520200, cannot overflow. For example, 2 x 3 needs 48 bytes. A zero width or height
    // is rejected even though it would expect 0 bytes.
    const std::size_t expected = std::size_t{8} * width * height;
    if (width == 0 || height == 0 || data.size() != expected)
        throw std::invalid_argument("defineBitImage: " + std::to_string(x) + " x " + std::to_string(y) +
                                    " needs " + std::to_string(expected) + " data bytes, got " +
                                    std::to_string(data.size()));
    return hex("1D 2A") + byte(width) + byte(height) + Bytes(data);
}

Bytes bitImage(BitImageMode mode, std::string_view columns)
{
    // Any mode other than DoubleDensity24Dot counts as one byte per column. For example, 30 bytes
    // in 24-dot mode are 10 columns, sent as nL nH 0A 00, while 31 bytes throw.
    const std::size_t bytesPerColumn = mode == BitImageMode::DoubleDensity24Dot ? 3 : 1;
    if (columns.size() % bytesPerColumn != 0)
        throw std::invalid_argument("bitImage: " + std::to_string(columns.size()) +
                                    " data bytes are not whole columns");
    const std::size_t count = columns.size() / bytesPerColumn;
    // Checking the column count here keeps the int cast below in range, so littleEndian16's own
    // check never fires.
    if (count > 0xFFFF)
        throw std::invalid_argument("bitImage: " + std::to_string(count) + " columns do not fit 16 bits");
    return hex("1B 2A") + byte(static_cast<std::uint8_t>(mode)) +
           littleEndian16(static_cast<int>(count), "bitImage") + Bytes(columns);
}

Bytes gsA1()
{
    return hex("1D A1");
}

Bytes gs99(int a, int b, int c, int d)
{
    const char *command = "gs99";
    const Bytes parameters = bytes(
        {checkedByte(a, command), checkedByte(b, command), checkedByte(c, command), checkedByte(d, command)});
    return hex("1D 99") + checkedGroup(parameters, {hex("01 F2 90 00"), hex("00 00 00 00")}, command);
}

Bytes printColour(int n)
{
    return hex("1B 72") + byte(checked(n, {0x00, 0x01, 0x02}, "printColour"));
}

Bytes gs8C(int a, int b)
{
    const char *command = "gs8C";
    const Bytes parameters = bytes({checkedByte(a, command), checkedByte(b, command)});
    return hex("1D 8C") + checkedGroup(parameters, {hex("00 00"), hex("03 17"), hex("06 17")}, command);
}

Bytes gs8D(int a, int b)
{
    const char *command = "gs8D";
    const Bytes parameters = bytes({checkedByte(a, command), checkedByte(b, command)});
    return hex("1D 8D") + checkedGroup(parameters, {hex("02 02"), hex("00 02")}, command);
}

Bytes gs90(int a, int b, int c, int d, int e, int f)
{
    const char *command = "gs90";
    const Bytes parameters =
        bytes({checkedByte(a, command), checkedByte(b, command), checkedByte(c, command),
               checkedByte(d, command), checkedByte(e, command), checkedByte(f, command)});
    return hex("1D 90") +
           checkedGroup(parameters, {hex("02 0A 02 30 0C 03"), hex("05 0C 01 30 0A 03")}, command);
}

Bytes gs8B(int a, int b, int c)
{
    const char *command = "gs8B";
    const Bytes parameters =
        bytes({checkedByte(a, command), checkedByte(b, command), checkedByte(c, command)});
    return hex("1D 8B") + checkedGroup(parameters, {hex("0D 45 17")}, command);
}

Bytes paperType(PaperType type)
{
    // The trailing 00 is always sent. Q740GB and Q740RB share the byte 05, so both produce 1D 81
    // 05 00.
    return hex("1D 81") + byte(static_cast<std::uint8_t>(type)) + byte(0x00);
}

Bytes disableLegacyLogos()
{
    return hex("1F 03 16 00");
}

Bytes colorizationSetting(int group, int k, std::string_view parameters)
{
    const char *command = "colorizationSetting";
    const std::uint8_t groupByte = checked(group, {0x16, 0x17}, command);
    // The allowed k depends on the group: 16 takes 01 to 04, and 17 takes only 01 and 02. So
    // colorizationSetting(0x17, 0x03, ...) throws here, before the length check.
    const std::uint8_t setting =
        groupByte == 0x16 ? checked(k, {0x01, 0x02, 0x03, 0x04}, command) : checked(k, {0x01, 0x02}, command);
    // Only group 16 setting 03 takes three parameter bytes; every other valid pair takes two.
    const std::size_t expected = (groupByte == 0x16 && setting == 0x03) ? 3 : 2;
    if (parameters.size() != expected)
        throw std::invalid_argument(std::string(command) + ": setting " + describe(group) + " " +
                                    describe(k) + " takes " + std::to_string(expected) +
                                    " parameter bytes, got " + std::to_string(parameters.size()));
    return hex("1F 03") + byte(groupByte) + byte(setting) + Bytes(parameters);
}

Bytes eraseFlash()
{
    return hex("1D 40 31");
}

Bytes gsQuoteOne()
{
    return hex("1D 22 31");
}

Bytes micrRead()
{
    return hex("1B 77 01");
}

Bytes flipCheck()
{
    return hex("1B 77 46");
}

Bytes captureCheckImage()
{
    return hex("1B 77 97 01");
}

Bytes resendImage(int n)
{
    return hex("1F 49") + byte(checked(n, {0x0B, 0x06}, "resendImage"));
}

Bytes imageChannelSelect(ImageChannel channel)
{
    return hex("1D B1") + byte(static_cast<std::uint8_t>(channel)) + byte(0x00);
}

Bytes gsB3()
{
    return hex("1D B3 00 07 00");
}

Bytes startScan(ScanSource source, int sides)
{
    // The scan source byte comes from the enum unchecked; only the sides byte is checked against
    // 00, 01 and 02.
    return hex("1D B8 01") + byte(static_cast<std::uint8_t>(source)) +
           byte(checked(sides, {0x00, 0x01, 0x02}, "startScan"));
}

Bytes gsBA(int n)
{
    return hex("1D BA") + byte(checked(n, {0x01, 0x02}, "gsBA"));
}

Bytes imageHeight(int dots)
{
    // Any height from 0 to 65535 passes; 576 goes out as 1F 06 95 40 02.
    return hex("1F 06 95") + littleEndian16(dots, "imageHeight");
}

Bytes printerQuery(int n)
{
    // The prefix 1D 49 40 is fixed, and n must be one of the eleven listed query bytes.
    return hex("1D 49 40") +
           byte(checked(n, {0x23, 0x27, 0x83, 0x87, 0x8B, 0x8F, 0x93, 0x97, 0xA3, 0xA7, 0xAF},
                        "printerQuery"));
}

} // namespace zel::cmd
