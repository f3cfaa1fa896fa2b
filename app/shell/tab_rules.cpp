/*
 * Decides, for the tab just selected, which controls to show or hide and which heading to set,
 * from the model flags in GlobalDefs; it touches no widget itself. tabClickEffect picks the rule
 * for the tab. Each rule checks the flags in a fixed order and returns the effect of the first
 * match. When no flag matches, it returns an empty effect that changes nothing.
 */
#include "tab_rules.h"

#include "global_defs.h"

#include <array>
#include <string_view>

namespace zel {
namespace {

// The two-colour samples, each shown for one group of models at most.
constexpr std::array<std::string_view, 7> twoColorButtons = {
    "cmdHaldovane", "cmdJ4Grocery2C", "cmdBakery2C", "cmdIceCreamReceipt2C",
    "cmdVeskOrran", "btnZelBank",     "btnDisLegacy"};

// The slip and check buttons of tab 1 that only the K310 shows.
constexpr std::array<std::string_view, 7> slipButtons = {"CmdPrntCheck",  "CmdFrankCheck", "CmdMICR",
                                                         "CmdSimpleFlip", "CmdFullCycle",  "cmdColumn42",
                                                         "cmdColumn80"};

// Shows `shown` of the two-colour buttons and hides the others.
TabClickEffect twoColorShowing(std::initializer_list<std::string_view> shown)
{
    TabClickEffect effect;
    // Each of the seven buttons gets an entry, so those not named are hidden. "cmdBakery2C" and
    // "cmdIceCreamReceipt2C" are in no rule's list, so they are hidden whenever a rule applies.
    for (std::string_view button : twoColorButtons) {
        bool visible = false;
        for (std::string_view name : shown)
            visible = visible || name == button;
        effect.visibility.emplace_back(button, visible);
    }
    return effect;
}

TabClickEffect slipButtonsVisible(bool visible)
{
    TabClickEffect effect;
    for (std::string_view button : slipButtons)
        effect.visibility.emplace_back(button, visible);
    return effect;
}

TabClickEffect twoColorTabEffect(const GlobalDefs &d)
{
    // The order decides when several flags are set: K350 together with K310 shows "cmdHaldovane".
    if (d.bModelK350 || d.bModelK370 || d.bModelRQ120)
        return twoColorShowing({"cmdHaldovane"});
    if (d.bModelK310 || d.bModelRQ140)
        return twoColorShowing({"cmdJ4Grocery2C"});
    if (d.bModelK330 || d.bModelRQ130)
        return twoColorShowing({"cmdVeskOrran"});
    if (d.bModelL410)
        return twoColorShowing({"btnZelBank", "btnDisLegacy"});
    return {};
}

TabClickEffect slipMicrTabEffect(const GlobalDefs &d)
{
    if (d.bModelK310 || d.bModelExtra)
        return slipButtonsVisible(true);
    // These models hide the slip buttons; a model in neither group leaves them as they are.
    if (d.bModelK350 || d.bModelK340 || d.bModelK360 || d.bModelK370)
        return slipButtonsVisible(false);
    return {};
}

TabClickEffect slipAndMicrTabEffect(const GlobalDefs &d)
{
    TabClickEffect effect;
    // A model that is none of the three keeps the current caption, because the optional stays
    // empty.
    if (d.bModelK330)
        effect.lbl76Or80Caption = "K330 Slip/MICR Samples";
    else if (d.bModelL410)
        effect.lbl76Or80Caption = "L410 Slip/MICR Samples";
    else if (d.bModelRQ130)
        effect.lbl76Or80Caption = "RQ130 Slip/MICR Samples";
    return effect;
}

TabClickEffect receiptTabEffect(const GlobalDefs &d)
{
    // This tab always sets both buttons and hides them only for K330 and RQ130.
    const bool shown = !(d.bModelK330 || d.bModelRQ130);
    TabClickEffect effect;
    effect.visibility = {{"CmdAcctSum", shown}, {"CmdAcctWide", shown}};
    return effect;
}

} // namespace

TabClickEffect tabClickEffect(int tab, const GlobalDefs &defs)
{
    switch (tab) {
    case twoColorTab:
        return twoColorTabEffect(defs);
    case slipMicrTab:
        return slipMicrTabEffect(defs);
    case slipAndMicrTab:
        return slipAndMicrTabEffect(defs);
    case receiptTab:
        return receiptTabEffect(defs);
    default:
        // An index without a rule, including one outside the enum, changes nothing.
        return {};
    }
}

} // namespace zel
