/*
 * Reads the per-user FireEvents value and treats every failure to read it as events on.
 */
#include "event_switch.h"

#include "registry/registry.h"

namespace zel::usb {

std::int32_t readFireEvents()
{
    std::optional<registry::Value> value;
    try {
        value = registry::Registry::forCurrentUser().value(registry::Root::CurrentUser,
                                                           "Software\\Quelto\\KvUsb", "FireEvents");
    } catch (const registry::RegistryError &) {
        return 1;
    }
    if (!value || value->data.empty() || value->data.size() > 4)
        return 1;
    std::uint32_t number = 0;
    // Bytes combine little-endian: data 00 01 give 0x100, which is non-zero and so turns events
    // on.
    for (std::size_t i = 0; i < value->data.size(); ++i)
        number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value->data[i])) << (8 * i);
    return number != 0 ? 1 : 0;
}

} // namespace zel::usb
