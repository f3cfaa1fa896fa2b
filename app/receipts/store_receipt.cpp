/*
 * Sends the shared parts of the supermarket receipts: grouped item lines with right-aligned
 * prices, the coupon and totals blocks, and the feed, end-of-receipt and drawer-pulse ending. Item
 * lines are built by twoColumns. An item whose indented name and price together reach priceEnd
 * makes it throw std::invalid_argument.
 */
#include "store_receipt.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "model_heading.h"
#include "receipt_text.h"
#include "shell/global_defs.h"

#include <string>
#include <utility>

namespace zel {
namespace {

Bytes itemLine(const StoreItem &item, ItemColumns columns)
{
    const std::string name = std::string(columns.indent, ' ') + std::string(item.name);
    // With indent 2, name "MILK" and price "1.99" ending in column 30, the line is 6 characters,
    // 20 blanks and 4 characters, then the mark and LF.
    return twoColumns(name, item.price, columns.priceEnd) + Bytes(item.mark) + cmd::lineFeed();
}

} // namespace

void sendStoreGroups(PrinterLink &link, const StoreGroups &groups, ItemColumns columns)
{
    const std::pair<std::string_view, std::span<const StoreItem>> headed[] = {
        {"Dairy", groups.dairy},
        {"Frozen", groups.frozen},
        {"Grocery", groups.grocery},
        {"Meat/Deli", groups.meat},
    };
    // Groups print in the fixed order Dairy, Frozen, Grocery, Meat/Deli, and an empty group still
    // prints its heading.
    for (const auto &[heading, items] : headed) {
        link.Transmit(textLine(heading));
        for (const StoreItem &item : items) {
            link.Transmit(itemLine(item, columns));
            if (!item.subLine.empty())
                link.Transmit(textLine(item.subLine));
        }
    }
}

bool storeThermalHeading(const GlobalDefs &defs)
{
    return thermalModel(defs) || defs.bModelRQ110 || defs.bModelRQ120;
}

void sendLinesThenBlank(PrinterLink &link, std::span<const std::string_view> lines)
{
    // Only the last line gets two feeds; an empty span sends nothing.
    for (std::size_t i = 0; i < lines.size(); ++i)
        link.Transmit(textLine(lines[i], i + 1 == lines.size() ? 2 : 1));
}

void sendCouponsAndTotals(PrinterLink &link, std::span<const std::string_view> coupons,
                          std::span<const std::string_view> totals)
{
    // Italic stays on through the coupon block's blank line, and bold covers only the totals.
    link.Transmit(cmd::italic(true));
    link.Transmit(textLine("Coupons"));
    sendLinesThenBlank(link, coupons);
    link.Transmit(cmd::italic(false));
    link.Transmit(cmd::emphasized(true));
    sendLinesThenBlank(link, totals);
    link.Transmit(cmd::emphasized(false));
}

void endWithDrawerPulse(PrinterLink &link, int feed)
{
    link.Transmit(cmd::feedLines(feed));
    link.Transmit(cmd::endOfReceipt());
    link.Transmit(cmd::drawerKick(0x64));
}

} // namespace zel
