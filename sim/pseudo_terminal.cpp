/*
 * Opens a raw pseudo-terminal pair for the serial link: a non-blocking master for the printer, and
 * a slave that the printer itself holds open. The constructor builds both or throws, closing what
 * it opened.
 */
#include "pseudo_terminal.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace zel::sim {
namespace {

[[noreturn]] void failWith(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0)
        failWith("posix_openpt");
    char name[128];
    // The slave has to be granted and unlocked before its path can be opened; errno is saved
    // because close() may change it.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        const int error = errno;
        close(master_);
        throw std::system_error(error, std::generic_category(), "pseudo-terminal slave");
    }
    slavePath_ = name;
    // The terminal settings are read and changed through this slave descriptor.
    slaveKeeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slaveKeeper_ < 0 || tcgetattr(slaveKeeper_, &settings) != 0) {
        const int error = errno;
        if (slaveKeeper_ >= 0)
            close(slaveKeeper_);
        close(master_);
        throw std::system_error(error, std::generic_category(), "pseudo-terminal settings");
    }
    // Raw both ways: no echo, no line editing, no CR/LF translation, no flow
    // control, so every byte value passes unchanged.
    cfmakeraw(&settings);
    tcsetattr(slaveKeeper_, TCSANOW, &settings);
}

PseudoTerminal::~PseudoTerminal()
{
    if (slaveKeeper_ >= 0)
        close(slaveKeeper_);
    if (master_ >= 0)
        close(master_);
}

} // namespace zel::sim
