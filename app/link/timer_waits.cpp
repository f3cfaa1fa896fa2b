/*
 * Waits on the link's shared Timer1: a plain pause, a wait for the first received byte, and
 * reading one byte.
 */
#include "timer_waits.h"

#include "printer_link.h"

namespace zel {

void pauseOnTimer1(PrinterLink &link, std::int32_t ms)
{
    // The condition never holds, so only the timer ends the pause.
    link.waitOnTimer1(ms, [] { return false; });
}

bool waitForReply(PrinterLink &link, std::int32_t intervalMs, const std::function<bool()> &giveUp)
{
    bool gaveUp = false;
    const bool ended = link.awaitAnswer(intervalMs, [&] {
        // A waiting byte is checked before giveUp, so it wins when both hold.
        if (link.InputDataLen() != 0)
            return true;
        gaveUp = giveUp && giveUp();
        return gaveUp;
    });
    // Giving up also ends the wait, but it must not read as a byte arriving.
    return ended && !gaveUp;
}

std::optional<std::uint8_t> readReplyByte(PrinterLink &link)
{
    const Bytes data = link.ReadData(1);
    if (data.empty())
        return std::nullopt;
    return static_cast<std::uint8_t>(data.front());
}

std::optional<std::uint8_t> awaitReplyByte(PrinterLink &link, std::int32_t intervalMs)
{
    if (!waitForReply(link, intervalMs))
        return std::nullopt;
    return readReplyByte(link);
}

} // namespace zel
