/*
 * Tests zel::tabClickEffect with a table of cases. For each row the test builds a fresh GlobalDefs
 * with one model flag set, and sometimes an edition flag as well. It then asks for the effect of
 * clicking one tab index, and compares the resulting control visibility and lbl76Or80Caption
 * against the row. The helpers build the expected visibility maps for the two-colour and slip
 * button groups. Rows with an empty map and no heading expect the tab to name no control and give
 * no caption. The last row expects the first fitting rule to win when two could apply.
 */
#include "shell/global_defs.h"
#include "shell/tab_rules.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using zel::GlobalDefs;

// The visibility a tab's rule gives each control it names.
std::map<std::string, bool> visibility(const zel::TabClickEffect &effect)
{
    // Keys the effect's (control, visible) pairs by control name. If a control is named twice,
    // std::map keeps only the first pair, so this map alone would hide the duplicate; the test's
    // size check catches it.
    return {effect.visibility.begin(), effect.visibility.end()};
}

// Starts with all seven two-colour buttons hidden and then shows each named one. For example,
// {"cmdHaldovane"} gives seven entries with only cmdHaldovane true. A name outside the seven would
// be added as an eighth, shown entry.
std::map<std::string, bool> twoColorShowing(std::initializer_list<const char *> shown)
{
    std::map<std::string, bool> expected;
    for (const char *button : {"cmdHaldovane", "cmdJ4Grocery2C", "cmdBakery2C", "cmdIceCreamReceipt2C",
                               "cmdVeskOrran", "btnZelBank", "btnDisLegacy"})
        expected[button] = false;
    for (const char *button : shown)
        expected[button] = true;
    return expected;
}

// Gives all seven slip-sample buttons the same visibility, so one argument covers both the shown
// and the hidden expectation.
std::map<std::string, bool> slipButtons(bool shown)
{
    std::map<std::string, bool> expected;
    for (const char *button : {"CmdPrntCheck", "CmdFrankCheck", "CmdMICR", "CmdSimpleFlip", "CmdFullCycle",
                               "cmdColumn42", "cmdColumn80"})
        expected[button] = shown;
    return expected;
}

// One row of the table: the setup to apply, the tab index to click, and the effect expected.
struct Case
{
    // Label streamed into every failure message of this row.
    const char *what;
    // Pointer to the GlobalDefs model flag the row sets to true.
    bool GlobalDefs::*flag;
    bool GlobalDefs::*edition; // a switch set besides the model flag, or nullptr
    // Tab index passed to tabClickEffect; the rows use 0 to 6.
    int tab;
    std::map<std::string, bool> visibility;
    // Expected lbl76Or80Caption; an empty optional means the effect must carry no caption.
    std::optional<std::string> heading;
};

TEST(TabRules, EachTabAndModelGivesItsEffect)
{
    // Expected map for the receipts tab on models that show both account buttons (K360 and L410
    // rows).
    const std::map<std::string, bool> accountShown = {{"CmdAcctSum", true}, {"CmdAcctWide", true}};
    // Expected map for the receipts tab on K330 and on the RQ130 edition, which hide both account
    // buttons.
    const std::map<std::string, bool> accountHidden = {{"CmdAcctSum", false}, {"CmdAcctWide", false}};
    // Each edition row sets K360 as the model plus an edition switch. Each expects the effect of
    // the model that shares its button, such as RQ130 with K330's cmdVeskOrran and heading. The
    // last row sets L410 with RQ140 and expects K310's result, not L410's.
    const Case cases[] = {
        {"K350 two-colour", &GlobalDefs::bModelK350, nullptr, 4, twoColorShowing({"cmdHaldovane"}), {}},
        {"K370 two-colour", &GlobalDefs::bModelK370, nullptr, 4, twoColorShowing({"cmdHaldovane"}), {}},
        {"K310 two-colour", &GlobalDefs::bModelK310, nullptr, 4, twoColorShowing({"cmdJ4Grocery2C"}), {}},
        {"K330 two-colour", &GlobalDefs::bModelK330, nullptr, 4, twoColorShowing({"cmdVeskOrran"}), {}},
        {"L410 two-colour",
         &GlobalDefs::bModelL410,
         nullptr,
         4,
         twoColorShowing({"btnZelBank", "btnDisLegacy"}),
         {}},
        {"K360 two-colour", &GlobalDefs::bModelK360, nullptr, 4, {}, {}},
        {"K340 two-colour", &GlobalDefs::bModelK340, nullptr, 4, {}, {}},
        {"K310 slip", &GlobalDefs::bModelK310, nullptr, 1, slipButtons(true), {}},
        {"K350 slip", &GlobalDefs::bModelK350, nullptr, 1, slipButtons(false), {}},
        {"K340 slip", &GlobalDefs::bModelK340, nullptr, 1, slipButtons(false), {}},
        {"K360 slip", &GlobalDefs::bModelK360, nullptr, 1, slipButtons(false), {}},
        {"K370 slip", &GlobalDefs::bModelK370, nullptr, 1, slipButtons(false), {}},
        {"L410 slip", &GlobalDefs::bModelL410, nullptr, 1, {}, {}},
        {"K330 heading", &GlobalDefs::bModelK330, nullptr, 5, {}, "K330 Slip/MICR Samples"},
        {"L410 heading", &GlobalDefs::bModelL410, nullptr, 5, {}, "L410 Slip/MICR Samples"},
        {"K360 heading", &GlobalDefs::bModelK360, nullptr, 5, {}, {}},
        {"K330 receipts", &GlobalDefs::bModelK330, nullptr, 2, accountHidden, {}},
        {"K360 receipts", &GlobalDefs::bModelK360, nullptr, 2, accountShown, {}},
        {"L410 receipts", &GlobalDefs::bModelL410, nullptr, 2, accountShown, {}},
        {"setup tab", &GlobalDefs::bModelK310, nullptr, 0, {}, {}},
        {"hidden tab", &GlobalDefs::bModelK310, nullptr, 3, {}, {}},
        {"emblix tab", &GlobalDefs::bModelL410, nullptr, 6, {}, {}},
        // Edition switches act like the model they stand with.
        {"RQ120 two-colour",
         &GlobalDefs::bModelK360,
         &GlobalDefs::bModelRQ120,
         4,
         twoColorShowing({"cmdHaldovane"}),
         {}},
        {"RQ140 two-colour",
         &GlobalDefs::bModelK360,
         &GlobalDefs::bModelRQ140,
         4,
         twoColorShowing({"cmdJ4Grocery2C"}),
         {}},
        {"RQ130 two-colour",
         &GlobalDefs::bModelK360,
         &GlobalDefs::bModelRQ130,
         4,
         twoColorShowing({"cmdVeskOrran"}),
         {}},
        {"extra slip", &GlobalDefs::bModelK360, &GlobalDefs::bModelExtra, 1, slipButtons(true), {}},
        {"RQ130 heading",
         &GlobalDefs::bModelK360,
         &GlobalDefs::bModelRQ130,
         5,
         {},
         "RQ130 Slip/MICR Samples"},
        {"RQ130 receipts", &GlobalDefs::bModelK360, &GlobalDefs::bModelRQ130, 2, accountHidden, {}},
        // The first row that fits wins.
        {"K310 before L410 rule",
         &GlobalDefs::bModelL410,
         &GlobalDefs::bModelRQ140,
         4,
         twoColorShowing({"cmdJ4Grocery2C"}),
         {}},
    };
    // A new GlobalDefs for each row, so a flag set by one row never carries into the next.
    for (const Case &c : cases) {
        GlobalDefs defs;
        // Sets the member the row points at through the pointer-to-member.
        defs.*c.flag = true;
        if (c.edition)
            defs.*c.edition = true;
        const zel::TabClickEffect effect = zel::tabClickEffect(c.tab, defs);
        EXPECT_EQ(visibility(effect), c.visibility) << c.what;
        // Compares the raw count of named controls with the expected count. This fails when a
        // control appears twice, which the map comparison above would collapse.
        EXPECT_EQ(effect.visibility.size(), c.visibility.size()) << c.what << ": a control named twice";
        // Compares std::optional values, so a row with no heading fails if the effect gives any
        // caption at all.
        EXPECT_EQ(effect.lbl76Or80Caption, c.heading) << c.what;
    }
}

} // namespace
