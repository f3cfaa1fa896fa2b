// What the control writes into the classes hive to be found by its class id
// and ProgIDs, and its type library's entries.
#pragma once

#include "registry/registration_script.h"

namespace zel::usb {

const registry::Script &controlRegistrationScript();
const registry::Script &typeLibraryRegistrationScript();

} // namespace zel::usb
