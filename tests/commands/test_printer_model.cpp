/*
 * Exercises the model cycle. nextPrinterModel moves defs from the current model to the next one,
 * updating the model flags and sModelName and returning the profile the window shows; currentModel
 * reports the first set flag in its search order. The tests cover the whole cycle from the start
 * model, that search order when several flags are set, the UK edition's receipt button captions,
 * the image demo profile when no model is current, and the nullopt result when neither applies.
 */
#include "shell/global_defs.h"
#include "shell/printer_model.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace zel;

namespace {

GlobalDefs startedDefs()
{
    GlobalDefs defs;
    // initVariables brings defs to the start state, which StartProfileIsK360 shows to be model
    // K360.
    initVariables(defs, {2026, 3, 7, 14, 5, 9});
    return defs;
}

// The flags are bools, so their sum counts how many are set; the cycle test expects exactly one
// after every step.
int setFlagCount(const GlobalDefs &d)
{
    return d.bModelK360 + d.bModelK370 + d.bModelK340 + d.bModelK350 + d.bModelK310 + d.bModelL410 +
           d.bModelK330;
}

// The models from the start model K360, in cycle order, back to K360. What
// each shows on the window is checked on the window (tests/models).
const char *const cycleOrder[] = {"K370", "K340", "K350", "K310", "L410", "K330", "K360"};

} // namespace

TEST(PrinterModel, CycleVisitsEveryModelAndReturnsToK360)
{
    GlobalDefs defs = startedDefs();
    ASSERT_EQ(currentModel(defs), PrinterModel::K360);
    // Taken by value as std::string, so `model + " Demo"` and the comparisons with sModelName work
    // on strings rather than pointers.
    for (const std::string model : cycleOrder) {
        const std::optional<ModelProfile> profile = nextPrinterModel(defs);
        ASSERT_TRUE(profile) << model;
        EXPECT_EQ(defs.sModelName, model);
        // The has_value guard turns a missing current model into an empty string instead of
        // dereferencing nullopt.
        EXPECT_EQ(currentModel(defs).has_value() ? std::string(modelName(*currentModel(defs))) : "", model);
        EXPECT_EQ(setFlagCount(defs), 1) << model;
        EXPECT_EQ(profile->caption, model + " Demo");
        EXPECT_EQ(profile->pictureName, model);
        EXPECT_EQ(profile->modelLabel, std::optional<std::string>(model));
        EXPECT_FALSE(profile->receiptButtonCaptions) << model;
    }
    // Seven steps through the seven models bring the cycle back to its start.
    EXPECT_TRUE(defs.bModelK360);
}

TEST(PrinterModel, StartProfileIsK360)
{
    GlobalDefs defs;
    // initVariables itself returns the start profile, so the window can show it without a first
    // click.
    const std::optional<ModelProfile> profile = initVariables(defs, {2026, 3, 7, 14, 5, 9});
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->caption, "K360 Demo");
    EXPECT_FALSE(profile->tab1Visible || profile->tab4Visible || profile->tab5Visible ||
                 profile->tab6Visible);
    EXPECT_TRUE(profile->frame1Visible);
}

TEST(PrinterModel, CurrentModelIsTheFirstSetFlagInSearchOrder)
{
    GlobalDefs defs;
    // A default GlobalDefs has no flag set, so no model is current.
    EXPECT_EQ(currentModel(defs), std::nullopt);
    defs.bModelK370 = true;
    defs.bModelK360 = true;
    // With K360 and K370 both set, K360 is found; the next steps show K330 is searched before K360
    // and K340 before K330.
    EXPECT_EQ(currentModel(defs), PrinterModel::K360);
    defs.bModelK330 = true;
    EXPECT_EQ(currentModel(defs), PrinterModel::K330);
    defs.bModelK340 = true;
    EXPECT_EQ(currentModel(defs), PrinterModel::K340);

    // Only the model found moves on; the other flags stay as they were.
    nextPrinterModel(defs);
    // Stepping from K340 sets K350 and clears only K340.
    EXPECT_TRUE(defs.bModelK350);
    EXPECT_FALSE(defs.bModelK340);
    EXPECT_TRUE(defs.bModelK330 && defs.bModelK360 && defs.bModelK370);
}

TEST(PrinterModel, UkEditionRenamesTheReceiptButtonsOnTheSlipModelAndBack)
{
    GlobalDefs defs = startedDefs();
    defs.bUkEdition = true;
    for (const std::string model : cycleOrder) {
        const std::optional<ModelProfile> profile = nextPrinterModel(defs);
        ASSERT_TRUE(profile);
        // In the UK edition, K310 gets the UK captions and L410 gets its own set; every other
        // model gets none, so the buttons go back to their plain captions.
        if (model == "K310") {
            ASSERT_TRUE(profile->receiptButtonCaptions);
            EXPECT_EQ(*profile->receiptButtonCaptions,
                      (std::array<std::string, 4>{"UK Setup", "UK TOF", "UK Demo", "UK Slip Demo"}));
        } else if (model == "L410") {
            ASSERT_TRUE(profile->receiptButtonCaptions);
            EXPECT_EQ(
                *profile->receiptButtonCaptions,
                (std::array<std::string, 4>{"Products", "Sample", "Two Part Receipt", "Clean Receipt"}));
        } else {
            EXPECT_FALSE(profile->receiptButtonCaptions) << model;
        }
    }
}

TEST(PrinterModel, ImageDemoEditionShowsItsOwnProfileWhenNoModelIsCurrent)
{
    GlobalDefs defs;
    defs.bImageDemo = true;
    // Two clicks give the same profile: with no model flag set, the image demo never moves on and
    // sets no flag.
    for (int click = 0; click < 2; ++click) {
        const std::optional<ModelProfile> profile = nextPrinterModel(defs);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->caption, "Zel Image Demo");
        EXPECT_EQ(profile->pictureName, "K330");
        EXPECT_FALSE(profile->modelLabel);
        EXPECT_FALSE(profile->tab1Visible || profile->tab4Visible || profile->tab5Visible ||
                     profile->tab6Visible);
        EXPECT_TRUE(profile->frame1Visible);
        EXPECT_FALSE(profile->slipTabButtonsEnabled);
        EXPECT_EQ(defs.sModelName, "K330");
        EXPECT_TRUE(defs.bImageDemo);
        EXPECT_EQ(setFlagCount(defs), 0);
    }
}

TEST(PrinterModel, WithoutACurrentModelOrImageDemoNothingChanges)
{
    GlobalDefs defs;
    defs.sModelName = "before";
    // With no flag set and no image demo, the result is nullopt and sModelName keeps its old
    // value.
    EXPECT_FALSE(nextPrinterModel(defs));
    EXPECT_EQ(defs.sModelName, "before");
    EXPECT_EQ(setFlagCount(defs), 0);
}
