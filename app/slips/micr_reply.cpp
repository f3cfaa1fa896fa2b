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
    OneShotTimer &timer = link.Timer1();
    timer.setInterval(micrLineWaitMs);
    timer.setEnabled(true);
    Bytes line;
    while (timer.Enabled()) {
        link.letEventsRun();
        const std::optional<std::uint8_t> received =
            link.InputDataLen() != 0 ? readReplyByte(link) : std::nullopt;
        if (!received) {
            link.waitStep();
            continue;
        }
        const char character = static_cast<char>(*received);
        if (character == micrLineEnd) {
            line += micrLineEnd;
            break;
        }
        line += withoutControl(symbols == MicrSymbols::Mapped ? mapMicrSymbol(character) : character);
    }
    timer.setEnabled(false);
    timer.setInterval(timerRestIntervalMs);
    return line;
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
