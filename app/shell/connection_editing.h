// What the connection dialogs change when the operator confirms a page: the
// program's connection settings, the settings store and the status bar.
#pragma once

#include "link/connection_settings.h"

#include <functional>
#include <string>

namespace zel {

class Prompter;
class SettingsStore;

struct ConnectionEditing
{
    ConnectionSettings &settings;
    SettingsStore &store;
    Prompter &prompter;
    // Sets status bar panels 1 and 2.
    std::function<void(const std::string &panel1, const std::string &panel2)> showPanels;
};

// Saves the confirmed serial page (handshake, baud rate, data bits, parity,
// port, stop bits, in this order) and shows port and speed in the panels.
void saveSerialPage(ConnectionEditing &editing, const ConnectionSettings &confirmed);

// Saves the confirmed Ethernet page (port, then address) and shows them.
void saveEthernetPage(ConnectionEditing &editing, const ConnectionSettings &confirmed);

} // namespace zel
