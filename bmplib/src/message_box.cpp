#include "message_box.h"

#include <cstdio>
#include <dlfcn.h>

namespace kvbmp {

void showMessage(const char *text, const char *title)
{
    using Hook = void (*)(const char *, const char *);
    // Looked up at every box, so a host may define the hook in a library it loads later.
    if (auto hook = reinterpret_cast<Hook>(dlsym(RTLD_DEFAULT, "KvBmpShowMessage"))) {
        hook(text, title);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title, text);
}

} // namespace kvbmp
