// zel-regsvr [-u] <absolute path of an in-process server>
// Loads the server and asks it to register (or, with -u, unregister) itself in
// the hives of ZEL_REGISTRY_DIR (or the user's own).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

using ServerFunction = std::int32_t (*)();

int usage()
{
    std::fprintf(stderr, "usage: zel-regsvr [-u] <absolute path of the server library>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    bool unregister = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (!path)
            path = argv[i];
        else
            return usage();
    }
    if (!path)
        return usage();
    if (path[0] != '/') {
        std::fprintf(stderr, "zel-regsvr: %s is not an absolute path\n", path);
        return 2;
    }
    void *module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "zel-regsvr: cannot load %s: %s\n", path, ::dlerror());
        return 1;
    }
    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto function = reinterpret_cast<ServerFunction>(::dlsym(module, entry));
    if (!function) {
        std::fprintf(stderr, "zel-regsvr: %s has no %s\n", path, entry);
        return 1;
    }
    const std::int32_t result = function();
    if (result < 0) {
        std::fprintf(stderr, "zel-regsvr: %s failed with 0x%08x\n", entry, static_cast<unsigned>(result));
        return 1;
    }
    return 0;
}
