/*
 * Finds a port number by briefly listening with a Qt TCP server on port 0.
 */
#include "scan_window_fixture.h"

#include <QTcpServer>

namespace zel::imaging::testing {

std::uint16_t freeLoopbackPort()
{
    // Port 0 lets the system pick a free port, which serverPort reads back; the probe stops
    // listening when it is destroyed on return, and serverPort gives 0 if listen failed.
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

} // namespace zel::imaging::testing
