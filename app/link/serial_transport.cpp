/*
 * Reopens the serial control on the given port and settings text, closing it first and forcing
 * both flow controls.
 */
#include "serial_transport.h"

#include "printer_link.h"

namespace zel {

void SerialTransport::InitComm(const ConnectionSettings &settings)
{
    comm1_.setPortOpen(false);
    comm1_.setCommPort(settings.lCommPort);
    comm1_.setHandshaking(SerialControl::RtsCtsXonXoff);
    comm1_.setSettings(serialSettingsText(settings));
    comm1_.setPortOpen(true);
}

} // namespace zel
