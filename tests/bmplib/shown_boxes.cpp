/*
 * Collects every message box the library shows, oldest first, through the exported host hook.
 */
#include "shown_boxes.h"

namespace zel::test {

std::vector<Box> &boxes()
{
    static std::vector<Box> shown;
    return shown;
}

} // namespace zel::test

extern "C" __attribute__((visibility("default"))) void KvBmpShowMessage(const char *text, const char *title)
{
    zel::test::boxes().push_back({text, title});
}
