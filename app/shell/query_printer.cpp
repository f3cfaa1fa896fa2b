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

} // namespace

std::span<const PrinterQuery> printerQueries()
{
    return queries;
}

Bytes QueryPrinter(PrinterLink &link, const Bytes &sData, std::int16_t numBytes)
{
    link.PurgeInComm();
    link.Transmit(sData);
    if (link.awaitAnswer(queryWaitMilliseconds, [&] { return link.InputDataLen() >= numBytes; }))
        return printableAnswer(link.ReadData(numBytes));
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
