/*
 * Counts nested holds. Listeners hear only the outermost changes, and each new outer hold starts a
 * new spell number.
 */
#include "busy_state.h"

namespace zel {

void BusyState::hold()
{
    if (++depth_ == 1) {
        ++spells_;
        tell(true);
    }
}

void BusyState::release()
{
    if (depth_ == 0)
        return;
    if (--depth_ == 0)
        tell(false);
}

void BusyState::tell(bool busy)
{
    for (const Listener &listener : listeners_)
        listener(busy);
}

} // namespace zel
