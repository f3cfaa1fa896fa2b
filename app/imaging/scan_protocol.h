// The check scan as bytes: the three commands that start it, the status reply
// on the command channel, the image packet header, and the texts the scan
// lists. No window and no socket here.
#pragma once

#include "link/bytes.h"
#include "link/commands.h"
#include "link/connection_settings.h"
#include "link/transfer_drain.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::imaging {

enum class ScanSides { Face, Back, Both };

// Bytes of the image connection before the image itself.
inline constexpr std::size_t imagePacketHeaderLength = 14;
inline constexpr std::uint16_t imageServerPort = 9000;

// Byte d of the start scan command for a source and the sides wanted.
int sidesByte(ScanSource source, ScanSides sides);

// Image channel select, GS B3 00 07 00 and start scan, one write each.
std::vector<Bytes> scanCommands(CommMode mode, ScanSource source, ScanSides sides);

// The images come over the image server in modes 2 and 3, on the command
// link in mode 4; mode 1 has no image channel.
bool imagesOverNetwork(CommMode mode);
bool hasImageChannel(CommMode mode);

// Bytes of the status reply the scan waits for: 14 in mode 4, else 5.
std::size_t statusReplyLength(CommMode mode);

struct StatusReply
{
    std::uint8_t status = 0;
    std::optional<std::uint32_t> imageLength; // mode 4 only
};

// Reads the status reply from its first statusReplyLength bytes.
StatusReply parseStatusReply(const Bytes &reply, CommMode mode);
bool scanSucceeded(std::uint8_t status);

// What a scan stopped before its status reply still gets once that reply
// has come: nothing after a failure; after a good one the image, which in
// mode 4 is the announced length on the link, and in modes 2 and 3 the image
// connection, unless the printer made it before the stop.
RestAfterReply restAfterStoppedReply(const Bytes &reply, CommMode mode, bool imageConnectionCame);

// A byte in upper-case hexadecimal without leading zeros ("3", "1F").
std::string hexText(std::uint8_t value);

// Gathers the image packet header of the image connection however its bytes
// arrive; what follows it is image data.
class ImagePacketHeader
{
public:
    // Takes the header's part of `data` and returns the rest.
    std::string_view take(std::string_view data);
    bool complete() const { return header_.size() == imagePacketHeaderLength; }
    // The image status, byte 3, once it has arrived.
    std::optional<std::uint8_t> imageStatus() const;

private:
    Bytes header_;
};

// The lines of the scan, exactly as listed.
namespace scanText {
inline constexpr const char *scanning = "Scanning...";
inline constexpr const char *timeOut = "Time-out Error";
inline constexpr const char *clearing = "Clearing Printer";
inline constexpr const char *displayComplete = "Image Display Complete";
inline constexpr const char *stopped = "Scan stopped";
inline constexpr const char *ethernetComplete = "Ethernet Complete";
inline constexpr const char *shuttingDown = "Shutting down";
inline constexpr const char *imageTimeOut = "Image Transfer Time-out";
inline constexpr const char *noImageChannel = "No image channel in comm mode 1";
inline constexpr const char *restOfStoppedImage = "Waiting for the rest of the stopped scan's image";
inline constexpr const char *stoppedScanReply = "Waiting for the stopped scan's reply";
std::string commandStatus(std::uint8_t status); // "Command Status: 3"
std::string imageSize(std::uint32_t length);    // "Image Size =  635904"
std::string imageStatus(std::uint8_t status);   // "Image Status: 1"
std::string invalidStatus(std::uint8_t status); // "Invalid Status Error 1F"
// "Image connection from 127.0.0.2 refused", then "... refused 2 times" and so on.
std::string refusedPeer(const std::string &peer, std::uint64_t times);
std::string refusedElsewhere(std::uint64_t times); // "Image connections from other addresses refused 3 times"
std::string transferTooLarge(std::uint64_t limit); // "Image transfer over 67108864 bytes cut"
std::string badImageLength(std::uint32_t length);  // "Invalid image length 0"
} // namespace scanText

} // namespace zel::imaging
