// What selecting a tab of the main window shows or hides for the current
// printer model: the sample buttons of the slip, receipt and two-colour tabs
// and the heading of the slip-and-MICR tab.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zel {

struct GlobalDefs;

// The tabs of SSTab1 by index.
enum MainTab : int {
    setupTab = 0,
    slipMicrTab = 1,
    receiptTab = 2,
    specialTab = 3,
    twoColorTab = 4,
    slipAndMicrTab = 5,
    emblixTab = 6,
};

struct TabClickEffect
{
    // Controls by object name with their new visibility, in the order set.
    std::vector<std::pair<std::string, bool>> visibility;
    // New caption of the heading lbl76Or80; none leaves it.
    std::optional<std::string> lbl76Or80Caption;
};

// The rules of the tab that has just become current. The rows of a tab are
// tried in order and the first that fits the model flags (or an edition
// switch standing for one of them) applies; tabs 0, 3 and 6 have none.
TabClickEffect tabClickEffect(int tab, const GlobalDefs &defs);

} // namespace zel
