/*
 * Both connection pages save through one step: the confirmed settings replace the program's copy,
 * only that page's keys are written to the store, a failed write raises a box naming the store's
 * file, and the two connection panels are refreshed when a callback is set.
 */
#include "connection_editing.h"

#include "comm_pages.h"
#include "link/prompter.h"
#include "settings_store.h"

#include <QString>
#include <initializer_list>

namespace zel {
namespace {

void save(ConnectionEditing &editing, std::initializer_list<SettingKey> keys,
          const ConnectionSettings &confirmed, const std::array<std::string, 2> &panels)
{
    // Assigned before the store write, so the program runs with the confirmed values even when
    // saving them fails.
    editing.settings = confirmed;
    if (!editing.store.save(keys, confirmed))
        editing.prompter.show(
            {"The settings could not be saved to\n" + editing.store.filePath().toStdString(),
             "Communications", MessageIcon::Exclamation, MessageButtons::Ok});
    // An empty std::function would throw if called, so the panels are updated only when a callback
    // was wired in.
    if (editing.showPanels)
        editing.showPanels(panels[0], panels[1]);
}

} // namespace

void saveSerialPage(ConnectionEditing &editing, const ConnectionSettings &confirmed)
{
    save(editing,
         {SettingKey::HandShaking, SettingKey::BaudRate, SettingKey::DataBits, SettingKey::Parity,
          SettingKey::CommPort, SettingKey::StopBits},
         confirmed, serialPanelTexts(confirmed));
}

void saveEthernetPage(ConnectionEditing &editing, const ConnectionSettings &confirmed)
{
    save(editing, {SettingKey::Port, SettingKey::IPAddress}, confirmed, ethernetPanelTexts(confirmed));
}

} // namespace zel
