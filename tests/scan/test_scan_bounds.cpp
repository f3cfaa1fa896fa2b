// A scan file that asks for far more side images than a check has: the
// conversion writes a bounded amount and lets the window's events run
// between sides. In real time, with Qt's event loop.
#include "bmp_builder.h"
#include "imaging/scan_sequence.h"
#include "recording_scan_view.h"
#include "support/fake_transport.h"
#include "support/real_time_services.h"
#include "tiff_builder.h"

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
    Bytes reply = hex("00 00 00 00 00 00 00 00 00 00");
    for (int shift = 0; shift < 32; shift += 8)
        reply += byte(std::uint8_t(file.size() >> shift));

    zel::testing::RealTimeServices services;
    CommMode mode = CommMode::Usb;
    ConnectionSettings settings;
    zel::testing::FakeTransport serial, tcp, usb;
    usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
    usb.answer(hex("1D B8 01 01 01"), reply + file);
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

} // namespace
} // namespace zel::imaging
