// Opens a terminal as a client program opens its serial port: raw, no flow
// control.
#pragma once

#include <fcntl.h>
#include <string>
#include <termios.h>

namespace zel::sim::testing {

inline int openRaw(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

} // namespace zel::sim::testing
