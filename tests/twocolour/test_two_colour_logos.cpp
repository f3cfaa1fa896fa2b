// The two-colour logo download's steps per model, with the erase, the logo
// downloads and the bitmap download stood in by recorders.
#include "receipts/receipt_models.h"
#include "receipts/two_colour_logos.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::LinkRig;

// Wraps a LinkRig and supplies recorders for the erase, logo-download and bitmap-open callbacks.
// Every write, as hex, and every callback, with its arguments, is appended to steps in the order
// it happens, so one comparison checks the whole sequence.
struct LogoRig
{
    LinkRig rig;
    // The value the erase callback returns; when it is false, downloadTwoColourLogos returns false
    // after the erase call.
    bool eraseAnswer = true;
    std::vector<std::string> steps; // writes in hex, and the calls with their arguments
    // Records each write as hex together with the virtual time just before it was transmitted;
    // timeOf reads this list.
    std::vector<std::pair<std::string, Milliseconds>> writeTimes;
    // Copies defs.sLogoFile at the moment the open callback runs, so a test sees the bitmap the
    // download chose before it opened the file.
    std::string logoFileAtOpen;

    LogoRig()
    {
        rig.serial.beforeTransmit = [this](const Bytes &bytes) {
            steps.push_back(toHex(bytes));
            writeTimes.emplace_back(toHex(bytes), rig.clock.elapsed());
        };
    }

    // Builds the argument set in this order: link, busy indicator, erase, logo download by path
    // and code, bitmap open, and a resolver that prefixes "/program/Logo/". It returns the
    // download's result. defs is taken by reference because the download changes bSignatureLogo
    // and sLogoFile.
    bool run(GlobalDefs &defs)
    {
        return downloadTwoColourLogos({rig.link, rig.busy,
                                       [this] {
                                           steps.push_back("erase");
                                           return eraseAnswer;
                                       },
                                       [this](const std::string &path, std::uint8_t code) {
                                           steps.push_back("logo " + path + " as " + std::to_string(code));
                                       },
                                       [this, &defs] {
                                           steps.push_back("openlogo");
                                           logoFileAtOpen = defs.sLogoFile;
                                       },
                                       [](const std::string &name) { return "/program/Logo/" + name; }},
                                      defs);
    }

    // Returns the time of the first write with these bytes, so a repeated write such as "1D FF"
    // reports its earliest time. An absent write fails the test and gives 0 ms.
    Milliseconds timeOf(const std::string &write) const
    {
        for (const auto &[bytes, time] : writeTimes)
            if (bytes == write)
                return time;
        ADD_FAILURE() << "no write " << write;
        return 0ms;
    }
};

// The writes and the erase call that every model's download begins with; the erase call comes
// right after the first write.
const std::vector<std::string> start = {"1D 22 31",
                                        "erase",
                                        "1F 03 16 01 00 00",
                                        "1F 03 16 04 00 00",
                                        "1F 03 16 03 00 00 00",
                                        "1F 03 16 02 00 00",
                                        "1F 03 17 01 00 00",
                                        "1F 03 17 02 00 00",
                                        "1D FF"};
// In the timing test, the first write of this group comes 15000 ms after the last write of start,
// and the third comes 15000 ms after the second. All three go out with the busy depth at 1.
const std::vector<std::string> gs8BStep = {"1B 61 31", "1D 8B 0D 45 17", "1B 61 30"};
// Every model ends by downloading signature_0.lgo as code 32 and then opening the bitmap.
const std::vector<std::string> end = {"logo /program/Logo/signature_0.lgo as 32", "openlogo"};

// Concatenates the parts in the order given, so one expected list can be built from shared pieces.
std::vector<std::string> stepsOf(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Lists each model's full step sequence. K360 and K340 add no logos of their own, and L410 sends
// extra writes after the GS 8B group. Every model must return true and set bSignatureLogo. Each
// must also open the Mono65 bitmap and end with the busy depth back at 0.
TEST(TwoColourLogos, EachModelStoresItsLogosAndSteps)
{
    const struct
    {
        const char *model;
        std::vector<std::string> steps;
    } cases[] = {
        {"K310", stepsOf({start, {"logo /program/Logo/j4_grocery_1_Mod.lgo as 1"}, end})},
        {"K330",
         stepsOf({start,
                  {"logo /program/Logo/VO396Light.lgo as 15", "logo /program/Logo/VeskOrranCoup.lgo as 16",
                   "logo /program/Logo/VeskOrranWatermark1.lgo as 13"},
                  gs8BStep,
                  end})},
        {"L410",
         stepsOf({start,
                  {"logo /program/Logo/Zel Logo Color.lgo as 240", "logo /program/Logo/margin3.lgo as 242",
                   "logo /program/Logo/bankingCoupfix.lgo as 243",
                   "logo /program/Logo/Zel Logo Color.lgo as 244"},
                  gs8BStep,
                  {"1F 03 16 01 E0 20", "1F 03 16 02 A0 30", "1F 03 16 03 01 07 01", "1F 03 16 04 30 A0",
                   "1D FF"},
                  end})},
        {"K350", stepsOf({start,
                          {"logo /program/Logo/haldovane_14.lgo as 14",
                           "logo /program/Logo/haldovanewm_13.lgo as 13"},
                          gs8BStep,
                          end})},
        {"K370", stepsOf({start,
                          {"logo /program/Logo/haldovane_14.lgo as 14",
                           "logo /program/Logo/haldovanewm_13.lgo as 13"},
                          gs8BStep,
                          end})},
        {"K360", stepsOf({start, end})},
        {"K340", stepsOf({start, end})},
    };
    for (const auto &c : cases) {
        // Looks the model up by its name in allModels, so the case order need not match the table
        // order.
        const auto model =
            std::find_if(std::begin(testing::allModels), std::end(testing::allModels),
                         [&](const testing::ModelCase &m) { return c.model == std::string(m.name); });
        GlobalDefs defs = testing::defsFor(*model);
        LogoRig rig;
        EXPECT_TRUE(rig.run(defs)) << c.model;
        EXPECT_EQ(rig.steps, c.steps) << c.model;
        EXPECT_TRUE(defs.bSignatureLogo) << c.model;
        EXPECT_EQ(rig.logoFileAtOpen, "/program/Logo/Zel Logo Mono65.bmp") << c.model;
        // A depth of 0 means every raise of the busy indicator was matched by a lowering.
        EXPECT_EQ(rig.rig.busy.depth, 0) << c.model;
    }
}

// allModels[5] must be the L410, as the assertion checks, because only L410 sends the settings
// whose 10000 ms wait is measured here.
TEST(TwoColourLogos, WaitsOutTheResetsAndTheGs8BStep)
{
    GlobalDefs defs = testing::defsFor(testing::allModels[5]);
    ASSERT_TRUE(defs.bModelL410);
    LogoRig rig;
    std::vector<std::pair<std::string, int>> hourglass;
    // Replaces LogoRig's own hook, so steps stays empty here; only the write times and the busy
    // depth at each write are recorded.
    rig.rig.serial.beforeTransmit = [&](const Bytes &bytes) {
        rig.writeTimes.emplace_back(toHex(bytes), rig.rig.clock.elapsed());
        hourglass.emplace_back(toHex(bytes), rig.rig.busy.depth);
    };
    ASSERT_TRUE(rig.run(defs));
    EXPECT_EQ(rig.timeOf("1B 61 31") - rig.timeOf("1F 03 17 02 00 00"), 15000ms) << "legacy colorization off";
    EXPECT_EQ(rig.timeOf("1B 61 30") - rig.timeOf("1D 8B 0D 45 17"), 15000ms);
    // The run must end exactly 10000 ms after the last L410 setting write, measured on the virtual
    // clock.
    EXPECT_EQ(rig.rig.clock.elapsed() - rig.timeOf("1F 03 16 04 30 A0"), 10000ms) << "L410 settings applied";
    for (const auto &[bytes, depth] : hourglass)
        if (bytes == "1D 8B 0D 45 17" || bytes == "1B 61 31" || bytes == "1B 61 30") {
            EXPECT_EQ(depth, 1) << bytes << " under the hourglass";
        }
}

// With the erase declined on an L410, only the first write and the erase call happen. The run
// returns false, and the pre-set bSignatureLogo and sLogoFile values are left untouched.
TEST(TwoColourLogos, ADeclinedEraseSendsOnlyTheFirstCommandAndChangesNothing)
{
    GlobalDefs defs = testing::defsFor(testing::allModels[5]);
    defs.bSignatureLogo = false;
    defs.sLogoFile = "/elsewhere/logo.bmp";
    LogoRig rig;
    rig.eraseAnswer = false;
    EXPECT_FALSE(rig.run(defs));
    EXPECT_EQ(rig.steps, (std::vector<std::string>{"1D 22 31", "erase"}));
    EXPECT_FALSE(defs.bSignatureLogo);
    EXPECT_EQ(defs.sLogoFile, "/elsewhere/logo.bmp");
}

// Setting bModelRQ120 on the first model switches the opened bitmap to MorvanMono1.bmp and brings
// haldovane_14.lgo, as code 14, into the downloads.
TEST(TwoColourLogos, PartnerEditionSendsThePartnersBitmap)
{
    GlobalDefs defs = testing::defsFor(testing::allModels[0]);
    defs.bModelRQ120 = true;
    LogoRig rig;
    ASSERT_TRUE(rig.run(defs));
    EXPECT_EQ(rig.logoFileAtOpen, "/program/Logo/MorvanMono1.bmp");
    EXPECT_NE(std::find(rig.steps.begin(), rig.steps.end(), "logo /program/Logo/haldovane_14.lgo as 14"),
              rig.steps.end());
}

} // namespace
} // namespace zel
