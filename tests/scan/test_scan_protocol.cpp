/*
 * Checks the scan protocol's pure helpers against exact bytes and texts: the commands sent for
 * each comm mode, source and sides, the status reply's length and fields per mode, which statuses
 * count as success, what a scan stopped before its reply still has to take, the exact status
 * lines, and the fourteen-byte image header however the data is chunked.
 */
#include "imaging/scan_protocol.h"

#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

TEST(ScanCommands, ChannelSourceAndSidesByModeAndOptions)
{
    struct Case
    {
        CommMode mode;
        ScanSource source;
        ScanSides sides;
        const char *channel;
        const char *start;
    };
    const Case cases[] = {
        {CommMode::Usb, ScanSource::SlipTable, ScanSides::Face, "1D B1 00 00", "1D B8 01 01 01"},
        {CommMode::SerialWithEthernet, ScanSource::Front, ScanSides::Face, "1D B1 01 00", "1D B8 01 02 02"},
        {CommMode::Ethernet, ScanSource::SlipTable, ScanSides::Back, "1D B1 01 00", "1D B8 01 01 02"},
        {CommMode::Ethernet, ScanSource::Front, ScanSides::Back, "1D B1 01 00", "1D B8 01 02 01"},
        {CommMode::Ethernet, ScanSource::SlipTable, ScanSides::Both, "1D B1 01 00", "1D B8 01 01 00"},
        {CommMode::Usb, ScanSource::Front, ScanSides::Both, "1D B1 00 00", "1D B8 01 02 00"},
    };
    for (const Case &c : cases) {
        // The middle command is the same in every case; the channel depends on the mode alone (USB
        // apart from the other two), and the start command's last byte on source and sides
        // together, so Face gives 01 from the slip table but 02 from the front.
        const std::vector<Bytes> expected{hex(c.channel), hex("1D B3 00 07 00"), hex(c.start)};
        EXPECT_EQ(scanCommands(c.mode, c.source, c.sides), expected) << c.start;
    }
}

TEST(ScanStatusReply, StatusAndImageLength)
{
    // In Ethernet mode the status is the fourth byte and no image length is read, although only
    // four of the five reply bytes are passed.
    const StatusReply ethernet = parseStatusReply(hex("AA BB CC 03"), CommMode::Ethernet);
    EXPECT_EQ(ethernet.status, 0x03);
    EXPECT_FALSE(ethernet.imageLength);
    EXPECT_EQ(statusReplyLength(CommMode::Ethernet), 5u);
    EXPECT_EQ(statusReplyLength(CommMode::SerialWithEthernet), 5u);
    EXPECT_EQ(statusReplyLength(CommMode::Usb), 14u);

    // The USB reply is 14 bytes with the status at index 3 and the length in the last four bytes
    // little-endian: 00 B4 09 00 is 0x0009B400, which is 635904; all FF gives 0xFFFFFFFF.
    const StatusReply usb = parseStatusReply(hex("01 02 03 00 11 22 33 44 55 66 00 B4 09 00"), CommMode::Usb);
    EXPECT_EQ(usb.status, 0x00);
    EXPECT_EQ(usb.imageLength, 635904u);
    EXPECT_EQ(parseStatusReply(hex("00 00 00 00 00 00 00 00 00 00 FF FF FF FF"), CommMode::Usb).imageLength,
              0xFFFFFFFFu);

    // Every one of the 256 status values is tried, and only 0x00 and 0x03 count as success.
    for (int status = 0; status < 256; ++status)
        EXPECT_EQ(scanSucceeded(std::uint8_t(status)), status == 0x00 || status == 0x03) << status;
}

// What a scan stopped before its reply still gets once the reply is in.
TEST(ScanStatusReply, WhatFollowsTheLateReplyOfAStoppedScan)
{
    struct Case
    {
        const char *name;
        CommMode mode;
        const char *reply;
        bool connectionCame;
        std::uint64_t bytes;
        bool connection;
    };
    // USB replies say how many image bytes still follow the reply: the full length for status 00
    // or 03 and none for a failed status; a good Ethernet reply expects the image on another
    // connection only if that connection has not come yet.
    const Case cases[] = {
        {"USB, good", CommMode::Usb, "00 00 00 00 00 00 00 00 00 00 00 B4 09 00", false, 635904, false},
        {"USB, status 03", CommMode::Usb, "00 00 00 03 00 00 00 00 00 00 10 00 00 00", false, 16, false},
        {"USB, failed", CommMode::Usb, "00 00 00 1F 00 00 00 00 00 00 00 B4 09 00", false, 0, false},
        {"Ethernet, good", CommMode::Ethernet, "00 00 00 00 00", false, 0, true},
        {"Ethernet, good, image already in", CommMode::Ethernet, "00 00 00 00 00", true, 0, false},
        {"serial, failed", CommMode::SerialWithEthernet, "00 00 00 01 00", false, 0, false},
    };
    for (const Case &c : cases) {
        const RestAfterReply rest = restAfterStoppedReply(hex(c.reply), c.mode, c.connectionCame);
        EXPECT_EQ(rest.bytes, c.bytes) << c.name;
        EXPECT_EQ(rest.elsewhere, c.connection) << c.name;
    }
}

TEST(ScanTexts, ExactLines)
{
    EXPECT_EQ(scanText::commandStatus(0x03), "Command Status: 3");
    EXPECT_EQ(scanText::commandStatus(0x00), "Command Status: 0");
    // The two spaces after the equals sign belong to the exact line.
    EXPECT_EQ(scanText::imageSize(635904), "Image Size =  635904");
    EXPECT_EQ(scanText::imageStatus(0x01), "Image Status: 1");
    // The invalid status is printed as two upper-case hex digits, 0x1F as 1F.
    EXPECT_EQ(scanText::invalidStatus(0x1F), "Invalid Status Error 1F");
    EXPECT_EQ(scanText::invalidStatus(0x7E), "Invalid Status Error 7E");
}

TEST(ImagePacketHeaderTest, HeaderIsTheFirstFourteenBytesHoweverTheyArrive)
{
    // Fourteen header bytes with image status 0x01 at index 3, then 86 body bytes valued 1 to 86,
    // 100 bytes in all; every split below also adds up to 100.
    Bytes connection = hex("00 00 00 01 00 00 00 00 00 00 00 00 00 00");
    for (int i = 0; i < 86; ++i)
        connection += byte(std::uint8_t(i + 1));
    const std::vector<std::vector<std::size_t>> splits{{100}, {1, 13, 86}, {5, 5, 5, 85}, {3, 1, 96}};
    for (const auto &split : splits) {
        ImagePacketHeader header;
        Bytes image;
        std::size_t offset = 0;
        for (std::size_t length : split) {
            // take passes on only what lies past the header in each chunk, so the joined output
            // must equal everything after byte 14, whether the header ends on a chunk boundary as
            // in {1, 13, 86} or inside a chunk as in {5, 5, 5, 85} and {3, 1, 96}.
            image += Bytes(header.take(std::string_view(connection).substr(offset, length)));
            offset += length;
        }
        EXPECT_TRUE(header.complete());
        EXPECT_EQ(header.imageStatus(), 0x01);
        EXPECT_EQ(image, connection.substr(14)) << split.size();
    }
    // Three bytes leave the header incomplete: nothing is passed on and no image status is known.
    ImagePacketHeader partial;
    EXPECT_EQ(partial.take(hex("00 00 00")), "");
    EXPECT_FALSE(partial.imageStatus());
}

} // namespace
} // namespace zel::imaging
