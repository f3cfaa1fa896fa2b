#include "micr_reply.h"

#include "link/codepage.h"
#include "link/printer_link.h"
#include "link/timer_waits.h"
#include "micr_line.h"

namespace zel::slips {
namespace {

constexpr int timerRestIntervalMs = 1000;

} // namespace

std::optional<std::uint8_t> readMicrStatus(PrinterLink &link, int limitMs)
{
    return awaitReplyByte(link, limitMs);
}

Bytes readMicrLine(PrinterLink &link, MicrSymbols symbols)
{
    Bytes line;
    bool overflowed = false;
    link.awaitAnswer(micrLineWaitMs, [&] {
        // Once the time is up no byte is taken any more.
        while (link.Timer1().Enabled() && link.InputDataLen() != 0) {
            const std::optional<std::uint8_t> received = readReplyByte(link);
            if (!received)
                return false;
            const char character = static_cast<char>(*received);
            if (character == micrLineEnd) {
                line += micrLineEnd;
                return true;
            }
            if (line.size() == micrLineLimit) {
                overflowed = true;
                return true;
            }
            line += withoutControl(symbols == MicrSymbols::Mapped ? mapMicrSymbol(character) : character);
        }
        return false;
    });
    link.Timer1().setInterval(timerRestIntervalMs);
    // A reply longer than any MICR line is no line at all: nothing of it may
    // reach the paper, the window or sMicrLine.
    return overflowed ? Bytes() : line;
}

bool micrLineComplete(const Bytes &line)
{
    return !line.empty() && line.back() == micrLineEnd;
}

Message micrIncompleteMessage()
{
    return {"MICR data read may be incomplete", "MICR Read Warning", MessageIcon::Information,
            MessageButtons::Ok};
}

} // namespace zel::slips
