// Long conversions in real time, with Qt's event loop: a scan file that asks
// for far more side images than a check has is written within bounds with
// the window's events run between sides, and Clear Printer or the window's
// close during a conversion stops it.
#include "bmp_builder.h"
#include "imaging/scan_sequence.h"
#include "recording_scan_view.h"
#include "scan_replies.h"
#include "scan_window_fixture.h"
#include "support/fake_transport.h"
#include "support/real_time_services.h"
#include "tiff_builder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

using testing::TiffField;
using testing::TiffPage;

// Sixteen directories over one strip of 2048 x 2048 pixels: sixteen side
// images of 4 MiB each from a file of 4 MiB.
Bytes amplifyingFile()
{
    constexpr std::uint32_t size = 2048;
    testing::TiffBuilder builder;
    builder.page(TiffPage{size, size, std::string(std::size_t(size) * size, char(128)), {}, {}});
    for (int copy = 1; copy < 16; ++copy)
        builder.page(TiffPage{size, size, "", {}, {{273, TiffField{testing::typeLong, 1, 8, {}}}}});
    return builder.build();
}

TEST(ScanOfAnAmplifyingFile, WritesBoundedSideImagesAndLetsEventsRunBetweenThem)
{
    const Bytes file = amplifyingFile();

    zel::testing::RealTimeServices services;
    CommMode mode = CommMode::Usb;
    ConnectionSettings settings;
    zel::testing::FakeTransport serial, tcp, usb;
    usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
    usb.answer(hex("1D B8 01 01 01"), testing::usbReplyAndImage(file));
    PrinterLink link{mode, settings, services.services(), LinkTransports{serial, tcp, usb}};
    zel::test::TempFolder temporary;
    const ImageFolder images(temporary.path() / "data");
    testing::RecordingScanView view;
    ScanSequence sequence(ScanSetup{link, images, nullptr, {}, ScanTimings{25000, 1}}, view);

    // A timer started before the scan that finds some side images written
    // and others not yet has run in the middle of the conversion.
    auto sidesWritten = [&] {
        int count = 0;
        while (std::filesystem::exists(images.sideImageFile(count + 1)))
            ++count;
        return count;
    };
    int ticksBetweenSides = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const int written = sidesWritten();
        if (written > 0 && written < 15)
            ++ticksBetweenSides;
    });
    ticker.start(0);

    EXPECT_EQ(sequence.run(ScanSource::SlipTable, ScanSides::Face), ScanSequence::End::Displayed);
    ticker.stop();
    // 15 sides of 1078 + 4194304 bytes fit 64 MiB; the sixteenth does not.
    EXPECT_EQ(sidesWritten(), 15);
    EXPECT_EQ(view.shown.lSideCount, 15);
    std::uintmax_t written = 0;
    for (int side = 1; side <= 15; ++side)
        written += std::filesystem::file_size(images.sideImageFile(side));
    EXPECT_LE(written, 64u << 20);
    const std::vector<std::string> &lines = view.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Side 16 not converted: side images over 67108864 bytes"),
              lines.end());
    EXPECT_EQ(lines.back(), "Image Display Complete");
    EXPECT_GT(ticksBetweenSides, 0);
}

// The scan window on a USB link whose printer answers each scan with three
// sides of 2048 x 600 pixels: a scan file of four bands, each side of two.
class ConversionCutShort : public ::testing::Test
{
protected:
    ConversionCutShort()
    {
        usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
        testing::TiffBuilder builder;
        for (unsigned seed = 0; seed < 3; ++seed)
            builder.page({2048, 600, testing::patternPixels(2048, 600, seed), {}, {}});
        usb.answer(hex("1D B8 01 01 01"), testing::usbReplyAndImage(builder.build()));
    }

    fServer *makeWindow()
    {
        FServerContext context{link, services.prompter, images, temporary.path() / "program"};
        context.timings.pauseMs = 1;
        return new fServer(context);
    }
    // Files of the image folder, part files included.
    std::vector<std::string> filesLeft() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(images.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    zel::testing::RealTimeServices services;
    CommMode mode = CommMode::Usb;
    ConnectionSettings settings;
    zel::testing::FakeTransport serial, tcp, usb;
    PrinterLink link{mode, settings, services.services(), LinkTransports{serial, tcp, usb}};
    zel::test::TempFolder temporary;
    const ImageFolder images{temporary.path() / "data"};
};

TEST_F(ConversionCutShort, ClearPrinterOrExitStopsItAndLeavesNoSideImage)
{
    struct Case
    {
        const char *button;
        const char *whileWriting; // the part file that shows where the conversion is
    };
    const Case cases[] = {
        {"btnClearJam", "temp.TIF.part"},    {"btnClearJam", "temp 1.bmp.part"},
        {"btnClearJam", "temp 2.bmp.part"},  {"CancelServer", "temp.TIF.part"},
        {"CancelServer", "temp 1.bmp.part"}, {"CancelServer", "temp 3.bmp.part"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " while writing " + c.whileWriting);
        std::filesystem::remove_all(images.path());
        QPointer<fServer> window = makeWindow();
        window->show();
        bool clicked = false;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!clicked && std::filesystem::exists(images.path() / c.whileWriting)) {
                clicked = true;
                testing::windowButton(*window, c.button)->click();
            }
        });
        ticker.start(0);
        window->scanAndDisplay();
        ticker.stop();
        ASSERT_TRUE(clicked);
        for (const std::string &name : filesLeft())
            EXPECT_TRUE(name == "temp.TIF") << "left: " << name;
        if (window) {
            EXPECT_FALSE(window->scanning());
            const QStringList lines = testing::statusLines(*window);
            EXPECT_FALSE(lines.contains("Image Display Complete")) << lines.join("|").toStdString();
            EXPECT_EQ(window->shownScan().lSideCount, 0);
            EXPECT_TRUE(testing::windowButton(*window, "btnScanAndDisplay")->isEnabled());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), std::string(c.button) == "CancelServer");
        delete window.data();
    }
}

} // namespace
} // namespace zel::imaging
