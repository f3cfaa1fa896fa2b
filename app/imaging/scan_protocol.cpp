/*
 * Builds the bytes and texts of a check scan without any I/O: the start commands, the reading of
 * the status reply by comm mode, what a stopped scan is still owed, and the lines for the status
 * list. ImagePacketHeader collects the first imagePacketHeaderLength bytes of the image connection
 * across however many pieces they arrive in.
 */
#include "scan_protocol.h"

#include "status_list.h"

#include <algorithm>
#include <cstdio>

namespace zel::imaging {

int sidesByte(ScanSource source, ScanSides sides)
{
    // Face and back swap codes with the source: Face is 2 from the front and 1 from any other
    // source.
    switch (sides) {
    case ScanSides::Both:
        return 0x00;
    case ScanSides::Face:
        return source == ScanSource::Front ? 0x02 : 0x01;
    case ScanSides::Back:
        return source == ScanSource::Front ? 0x01 : 0x02;
    }
    // Only a value outside the enumeration reaches this line.
    return 0x00;
}

bool imagesOverNetwork(CommMode mode)
{
    return mode == CommMode::SerialWithEthernet || mode == CommMode::Ethernet;
}

bool hasImageChannel(CommMode mode)
{
    return imagesOverNetwork(mode) || mode == CommMode::Usb;
}

std::vector<Bytes> scanCommands(CommMode mode, ScanSource source, ScanSides sides)
{
    // Every mode but USB selects the network channel, mode 1 included.
    const ImageChannel channel = mode == CommMode::Usb ? ImageChannel::Usb : ImageChannel::Network;
    return {cmd::imageChannelSelect(channel), cmd::gsB3(), cmd::startScan(source, sidesByte(source, sides))};
}

std::size_t statusReplyLength(CommMode mode)
{
    return mode == CommMode::Usb ? 14 : 5;
}

StatusReply parseStatusReply(const Bytes &reply, CommMode mode)
{
    StatusReply parsed;
    // A reply too short to hold byte 3 leaves status at its default of 0.
    if (reply.size() > 3)
        parsed.status = static_cast<std::uint8_t>(reply[3]);
    if (mode == CommMode::Usb && reply.size() >= 14) {
        std::uint32_t length = 0;
        // Bytes 10 to 13 hold the length, low byte first: 00 B4 09 00 gives 0x0009B400 = 635904.
        for (int i = 13; i >= 10; --i)
            length = (length << 8) | static_cast<std::uint8_t>(reply[std::size_t(i)]);
        parsed.imageLength = length;
    }
    return parsed;
}

bool scanSucceeded(std::uint8_t status)
{
    return status == 0x00 || status == 0x03;
}

RestAfterReply restAfterStoppedReply(const Bytes &reply, CommMode mode, bool imageConnectionCame)
{
    const StatusReply status = parseStatusReply(reply, mode);
    if (!scanSucceeded(status.status))
        return {};
    if (mode == CommMode::Usb)
        return {status.imageLength.value_or(0), false};
    // The network image is still owed only if its connection had not come before the stop.
    return {0, !imageConnectionCame};
}

std::string hexText(std::uint8_t value)
{
    char text[4];
    // Four chars hold the longest text, two digits plus the terminator.
    std::snprintf(text, sizeof text, "%X", unsigned(value));
    return text;
}

std::string_view ImagePacketHeader::take(std::string_view data)
{
    // Only what the header still lacks is taken: with 10 bytes held and 20 offered, 4 are kept and
    // 16 returned. Once the header is complete, all of data is returned.
    const std::size_t wanted = std::min(imagePacketHeaderLength - header_.size(), data.size());
    header_.append(data.substr(0, wanted));
    return data.substr(wanted);
}

std::optional<std::uint8_t> ImagePacketHeader::imageStatus() const
{
    // Byte 3 can be read before the rest of the header has arrived.
    if (header_.size() < 4)
        return std::nullopt;
    return static_cast<std::uint8_t>(header_[3]);
}

namespace scanText {

std::string commandStatus(std::uint8_t status)
{
    return "Command Status: " + hexText(status);
}

std::string imageSize(std::uint32_t length)
{
    return "Image Size = " + vbStr(length);
}

std::string imageStatus(std::uint8_t status)
{
    return "Image Status: " + hexText(status);
}

std::string invalidStatus(std::uint8_t status)
{
    return "Invalid Status Error " + hexText(status);
}

namespace {

std::string timesText(std::uint64_t times)
{
    // A count of one gets no suffix; any other count, zero included, gets " N times".
    return times == 1 ? std::string() : " " + std::to_string(times) + " times";
}

} // namespace

std::string refusedPeer(const std::string &peer, std::uint64_t times)
{
    return "Image connection from " + peer + " refused" + timesText(times);
}

std::string refusedElsewhere(std::uint64_t times)
{
    return "Image connections from other addresses refused" + timesText(times);
}

std::string transferTooLarge(std::uint64_t limit)
{
    return "Image transfer over " + std::to_string(limit) + " bytes cut";
}

std::string badImageLength(std::uint32_t length)
{
    return "Invalid image length " + std::to_string(length);
}

} // namespace scanText
} // namespace zel::imaging
