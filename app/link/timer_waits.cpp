#include "timer_waits.h"

#include "printer_link.h"

namespace zel {

void pauseOnTimer1(PrinterLink &link, std::int32_t ms)
{
    link.Timer1().setInterval(ms);
    link.Timer1().setEnabled(true);
    while (link.Timer1().Enabled())
        link.waitStep();
}

bool waitForReply(PrinterLink &link, std::int32_t intervalMs, const std::function<bool()> &giveUp)
{
    OneShotTimer &timer = link.Timer1();
    timer.setInterval(intervalMs);
    timer.setEnabled(true);
    while (link.InputDataLen() == 0) {
        link.letEventsRun();
        if (!timer.Enabled())
            return false;
        if (giveUp && giveUp()) {
            timer.setEnabled(false);
            return false;
        }
        link.waitStep();
    }
    timer.setEnabled(false);
    return true;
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
