/*
 * Wraps cmd::clampDelay with its first argument fixed at 0.
 */
#include "clamp_delay.h"

#include "link/commands.h"

namespace zel::slips {

Bytes clampDelayCommand(std::int16_t tenths)
{
    return cmd::clampDelay(0, tenths);
}

} // namespace zel::slips
