// Pieces shared by the supermarket receipts: item groups with their price
// column, and the drawer-pulse ending.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zel {

class PrinterLink;
struct GlobalDefs;

struct StoreItem
{
    std::string_view name;
    std::string_view price;
    std::string_view mark;    // tax mark after the price; empty, or with blanks after it
    std::string_view subLine; // quantity or deposit line printed under the item; empty for none
};

// The items of the four groups, in the order they print.
struct StoreGroups
{
    std::span<const StoreItem> dairy;
    std::span<const StoreItem> frozen;
    std::span<const StoreItem> grocery;
    std::span<const StoreItem> meat;
};

// Where an item line puts its text: `indent` blanks before the name, the price
// right-aligned to end in column `priceEnd`.
struct ItemColumns
{
    std::size_t indent;
    std::size_t priceEnd;
};

// Each group's heading ("Dairy", "Frozen", "Grocery", "Meat/Deli") at column
// 1, then one transmit per item line and per sub-line, each ending in LF.
void sendStoreGroups(PrinterLink &link, const StoreGroups &groups, ItemColumns columns);

// The models these receipts give the "Thermal Printer" heading: the four
// thermal models and the partner models RQ110 and RQ120.
bool storeThermalHeading(const GlobalDefs &defs);

// Each line in its own transmit ending in LF, the last followed by a blank line.
void sendLinesThenBlank(PrinterLink &link, std::span<const std::string_view> lines);

// "Coupons" and the coupon lines in italic, then the totals in bold; each
// block's last line followed by a blank line.
void sendCouponsAndTotals(PrinterLink &link, std::span<const std::string_view> coupons,
                          std::span<const std::string_view> totals);

// ESC d `feed`, the end-of-receipt byte, then the drawer pulse with
// t1 = t2 = 100, each in its own transmit.
void endWithDrawerPulse(PrinterLink &link, int feed);

} // namespace zel
