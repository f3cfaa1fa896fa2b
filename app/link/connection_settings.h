// The printer link's connection settings and comm mode, as the program keeps
// them for the whole run and the settings store saves them.
#pragma once

#include <cstdint>
#include <string>

namespace zel {

// Which transports carry commands and images.
enum class CommMode : std::int16_t {
    SerialOnly = 1,        // serial port for commands, no images
    SerialWithEthernet = 2, // serial port for commands, Ethernet for images
    Ethernet = 3,          // Ethernet for both
    Usb = 4,               // USB for both
};

struct ConnectionSettings {
    std::int32_t lBaudRate = 115200;
    std::int32_t lCommPort = 1;
    std::int32_t lDataBits = 8;
    std::string sParity = "n"; // "n", "e" or "o"
    double dStopBits = 1.0;    // 1.0, 1.5 or 2.0
    std::int32_t lHandshake = 1; // 0 none, 1 DTR/DSR, 2 XON/XOFF: stored and shown only
    std::string sIPAddress = "127.0.0.1";
    std::int32_t lTcpPort = 9001;
};

} // namespace zel
