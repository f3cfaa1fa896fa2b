// The TIFF header viewer over a scan window: the scan file converted and
// listed, the sides stepped through, Exit ending the program.
#include "bmp_builder.h"
#include "imaging/ui/frm_tiff.h"
#include "imaging/ui/fserver.h"
#include "support/link_rig.h"
#include "tiff_builder.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

using zel::testing::LinkRig;

// Opens the viewer the way the program does, by clicking the scan window's hidden TIFF button, and
// counts endProgram calls instead of ending anything.
class TiffViewer : public ::testing::Test
{
protected:
    TiffViewer()
    {
        FServerContext context{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                               temporary.path() / "program"};
        context.endProgram = [this] { ++endCalls; };
        scanWindow = std::make_unique<fServer>(context);
        // click() acts on a hidden button as long as it is enabled; the viewer is then found by
        // its object name.
        scanWindow->findChild<QPushButton *>("btnTIFF")->click();
        viewer = scanWindow->findChild<frmTIFF *>("frmTIFF");
    }

    template <typename T = QWidget> T *control(const char *name) const
    {
        T *found = viewer->findChild<T *>(name);
        // A missing control fails the test with its name and returns null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QStringList listing() const
    {
        QStringList lines;
        auto *list = control<QListWidget>("lstHeader");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    void writeScanFile(std::uint32_t sides)
    {
        testing::TiffBuilder builder;
        for (std::uint32_t side = 1; side <= sides; ++side) {
            testing::TiffPage page;
            page.width = 64;
            page.length = 24;
            // Each side's pattern is seeded with its number, so the sides differ.
            page.pixels = testing::patternPixels(64, 24, side);
            builder.page(page);
        }
        // The data folder may not exist yet when the scan file is written.
        std::filesystem::create_directories(scanWindow->imageFolder().path());
        zel::test::writeFile(scanWindow->imageFolder().scanFile(), builder.build());
    }

    zel::test::TempFolder temporary;
    LinkRig rig{CommMode::Ethernet};
    int endCalls = 0;
    std::unique_ptr<fServer> scanWindow;
    frmTIFF *viewer = nullptr;
};

TEST_F(TiffViewer, TheScanWindowsHiddenButtonOpensOneViewer)
{
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "Tiff Information");
    EXPECT_TRUE(viewer->isVisible());
    scanWindow->findChild<QPushButton *>("btnTIFF")->click();
    // A second click reuses the open viewer instead of adding another.
    EXPECT_EQ(scanWindow->findChildren<frmTIFF *>().size(), 1);
    for (const char *hidden : {"btnFileII", "btnFileMM", "btnMS", "btnDispImage"})
        EXPECT_FALSE(control<QPushButton>(hidden)->isVisible()) << hidden;
}

TEST_F(TiffViewer, TempFileConvertsListsAndShowsTheFirstSide)
{
    writeScanFile(2);
    control<QPushButton>("btnTempFile")->click();

    const QStringList lines = listing();
    // Two heading lines come first, then one line for each directory entry counted in txtEntries,
    // which is shown as four hex digits.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], " Tag                   Type     Count   Value/Offset");
    EXPECT_EQ(lines[1], "  ");
    EXPECT_EQ(control<QLineEdit>("txtEntries")->text().size(), 4);
    EXPECT_EQ(control<QLineEdit>("txtEntries")->text().toInt(nullptr, 16), lines.size() - 2);
    // Width and length are shown in decimal with a leading space.
    EXPECT_EQ(control<QLineEdit>("txtImgWidth")->text(), " 64");
    EXPECT_EQ(control<QLineEdit>("txtImgLength")->text(), " 24");
    EXPECT_FALSE(control<QLabel>("Image1")->pixmap().isNull());
    EXPECT_EQ(viewer->lSideCount, 2);
    EXPECT_EQ(scanWindow->shownScan().lSideCount, 2);
    EXPECT_FALSE(scanWindow->findChild<QLabel *>("Image1")->pixmap().isNull());

    // Next Image steps 1 → 2 → 1 → 2, and the scan window's shown file follows each step.
    for (const char *expected : {"temp 2.bmp", "temp 1.bmp", "temp 2.bmp"}) {
        control<QPushButton>("btnNextImage")->click();
        EXPECT_EQ(scanWindow->shownScan().sImageFile, expected) << "Print Image prints the side shown here";
    }
}

TEST_F(TiffViewer, AMissingSideIsListedInTheScanWindowAsAnError)
{
    writeScanFile(2);
    control<QPushButton>("btnTempFile")->click();
    // The side file disappears after conversion, so the step to side 2 finds nothing to load.
    std::filesystem::remove(scanWindow->imageFolder().sideImageFile(2));
    control<QPushButton>("btnNextImage")->click();
    auto *list = scanWindow->findChild<QListWidget *>("lstEvents");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Internal Error");
    EXPECT_EQ(list->item(1)->text(), "Next Image In frmTIFF");
    // The failure surfaces in the scan window's list, as three lines, and not in the viewer.
    EXPECT_EQ(list->item(2)->text(), "Error:  53, File not found (temp 2.bmp)");
}

TEST_F(TiffViewer, ListingAFileLeavesTheListAloneUnlessItIsATiff)
{
    writeScanFile(1);
    control<QPushButton>("btnTempFile")->click();
    const QStringList before = listing();
    const std::filesystem::path other = temporary.path() / "other.bmp";
    // It starts with BM instead of a TIFF byte-order mark, so listing it must change nothing.
    zel::test::writeFile(other, "BM not a TIFF");
    viewer->listFile(other);
    EXPECT_EQ(listing(), before);

    // The prompter answers boxes from this queue, so the answer is loaded before the call that
    // shows one.
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    viewer->listFile(temporary.path() / "missing.tif");
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(listing(), before);
}

TEST_F(TiffViewer, HexToByteShowsItsErrorInABox)
{
    // 4F is 4 × 16 + 15 = 79.
    EXPECT_EQ(viewer->HexToByte("4F"), 79);
    EXPECT_TRUE(rig.prompter.shown.empty());
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    // A digit that is not hex gives 0 and exactly one message box.
    EXPECT_EQ(viewer->HexToByte("G0"), 0);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].text, "Hex Error  6: Overflow");
}

TEST_F(TiffViewer, ExitClosesTheViewerAndEndsTheProgram)
{
    // Exit hides the viewer and calls the context's endProgram once.
    control<QPushButton>("btnExit")->click();
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(endCalls, 1);
}

} // namespace
} // namespace zel::imaging
