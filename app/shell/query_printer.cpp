#include "query_printer.h"

#include "link/printer_link.h"

#include <array>

namespace zel {
namespace {

constexpr std::array<PrinterQuery, 11> queries{{
    {0x23, 12, 11, "Serial Number:           "},
    {0x27, 17, 16, "Class Model:             "},
    {0x97, 6, 5, "Boot Firmware Version:   "},
    {0xA3, 6, 5, "Flash Firmware Version:  "},
    {0x83, 10, 9, "Receipt Lines:           "},
    {0x87, 10, 9, "Knife Cuts:              "},
    {0x8B, 10, 9, "Slip Characters:         "},
    {0x8F, 10, 9, "MICR reads:              "},
    {0x93, 10, 9, "Hours On:                "},
    {0xA7, 10, 10, "Flash Cycles:            "},
    {0xAF, 10, 10, "Cover Openings:          "},
}};

constexpr bool labelsAreColumnWide()
{
    for (const PrinterQuery &query : queries)
        if (query.label.size() != 25)
            return false;
    return true;
}

static_assert(labelsAreColumnWide(), "values start in column 26");

constexpr int queryWaitMilliseconds = 2000;
// After a query ran out of time, its late answer may still be on its way:
// the input has settled when no byte came for this long...
constexpr int settleQuietMs = 300;
// ...and an answer that has begun has had this long, from the time-out, to
// come whole.
constexpr int settleLimitMs = 2000;

// Waits until no byte has come for the quiet time and no answer is half
// there, within the limit, then drops what came: without framing, the bytes
// of a late answer would otherwise be read as the next query's answer.
void dropLateAnswer(PrinterLink &link, std::int16_t numBytes)
{
    const TimePoint giveUpAt = link.clock().now() + Milliseconds{settleLimitMs};
    for (;;) {
        const std::int32_t seen = link.InputDataLen();
        const bool begun = seen > 0 && seen < numBytes;
        const auto left = std::chrono::ceil<Milliseconds>(giveUpAt - link.clock().now()).count();
        if (left <= 0)
            break;
        const auto window =
            static_cast<std::int32_t>(begun ? left : std::min<long long>(settleQuietMs, left));
        if (!link.awaitAnswer(window, [&] { return link.InputDataLen() != seen; }))
            break;
    }
    link.PurgeInComm();
}

} // namespace

std::span<const PrinterQuery> printerQueries()
{
    return queries;
}

Bytes QueryPrinter(PrinterLink &link, const Bytes &sData, std::int16_t numBytes)
{
    link.Transmit(sData);
    if (link.awaitAnswer(queryWaitMilliseconds, [&] { return link.InputDataLen() >= numBytes; })) {
        const Bytes answer = link.ReadData(numBytes);
        // Bytes that came beyond the answer would be read as the next
        // query's; a tail that comes later still is.
        link.PurgeInComm();
        return printableAnswer(answer);
    }
    dropLateAnswer(link, numBytes);
    return Bytes(queryTimeoutText);
}

Bytes answerValue(const Bytes &answer, std::size_t count)
{
    if (answer.empty())
        return {};
    return answer.substr(1, count);
}

Bytes printableAnswer(Bytes answer)
{
    for (char &byte : answer) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F)
            byte = '?';
    }
    return answer;
}

} // namespace zel
