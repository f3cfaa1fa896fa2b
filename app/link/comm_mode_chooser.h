// The comm-mode dialog as the link sees it: shown modally, it lets the
// operator pick the mode and edit the connection settings, and returns the
// picked mode. The settings it saved are in the settings the link was given.
#pragma once

#include "connection_settings.h"

namespace zel {

class CommModeChooser
{
public:
    virtual ~CommModeChooser() = default;
    virtual CommMode chooseCommMode() = 0;
};

} // namespace zel
