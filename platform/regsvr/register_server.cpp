// zel-regsvr [-u] <absolute path of an in-process server>
// Loads the server and asks it to register (or, with -u, unregister) itself in
// the hives of ZEL_REGISTRY_DIR (or the user's own), then says which classes
// that put in or took out.
#include "com/server_library.h"
#include "registry/registry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ServerFunction = std::int32_t (*)();
using zel::registry::Registry;
using zel::registry::Root;

const char *const usageText = R"(Usage: zel-regsvr [-u] LIBRARY

Registers the in-process server LIBRARY, named by its absolute path, in the
registry hives, or with -u takes it out again, and lists the classes it
registered or unregistered. The hives are the files in the folder named by
ZEL_REGISTRY_DIR, else in zel-registry under $XDG_CONFIG_HOME (by default
~/.config/zel-registry).
)";

// --help prints to stdout and returns 0; misuse prints to stderr and returns 2.
int usage(std::FILE *to, int status)
{
    std::fputs(usageText, to);
    return status;
}

std::string stringValue(const zel::registry::Hive &hive, const std::string &key)
{
    // A missing default value, or one that is not a string, reads as "".
    return hive.stringValue(key, "").value_or("");
}

std::filesystem::path canonical(const std::string &path)
{
    std::error_code error;
    // weakly_canonical resolves symbolic links and "." and ".." in the existing part of the path,
    // so "/usr/lib/../lib/x.so" matches "/usr/lib/x.so". On error the path is compared as given.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path) : resolved;
}

// The classes whose in-process server is the library at `path`: class id,
// name and programmatic id, one line each.
std::vector<std::string> classesServedBy(const Registry &registry, const std::string &path)
{
    std::vector<std::string> classes;
    const zel::registry::Hive hive = registry.read(Root::ClassesRoot);
    for (const std::string &classId : hive.subkeys("CLSID")) {
        const std::string key = "CLSID\\" + classId;
        const std::string server = stringValue(hive, key + "\\InprocServer32");
        // Classes without a non-empty InprocServer32 default string are skipped.
        if (server.empty() || canonical(server) != canonical(path))
            continue;
        // A line looks like {id} "Name" (Prog.Id); the parenthesized part is left out when the
        // ProgID key has no default string.
        std::string line = classId + " \"" + stringValue(hive, key) + "\"";
        if (const std::string progId = stringValue(hive, key + "\\ProgID"); !progId.empty())
            line += " (" + progId + ")";
        classes.push_back(line);
    }
    return classes;
}

void report(const char *done, const std::string &path, const std::vector<std::string> &classes,
            const Registry &registry)
{
    std::printf("zel-regsvr: %s %s in %s\n", done, path.c_str(), registry.folder().c_str());
    if (classes.empty())
        std::printf("  no class\n");
    for (const std::string &line : classes)
        std::printf("  class %s\n", line.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    bool unregister = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return usage(stdout, 0);
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (!path)
            path = argv[i];
        else
            return usage(stderr, 2);
    }
    if (!path)
        return usage(stderr, 2);
    // The same path is later compared against the InprocServer32 strings of the classes hive.
    if (path[0] != '/') {
        std::fprintf(stderr, "zel-regsvr: %s is not an absolute path\n", path);
        return 2;
    }
    std::string failure;
    void *module = zel::com::loadServerLibrary(path, failure);
    if (!module) {
        std::fprintf(stderr, "zel-regsvr: cannot load %s\n", failure.c_str());
        return 1;
    }
    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto function = reinterpret_cast<ServerFunction>(::dlsym(module, entry));
    if (!function) {
        std::fprintf(stderr, "zel-regsvr: %s has no %s\n", path, entry);
        return 1;
    }
    try {
        const Registry registry = Registry::forCurrentUser();
        // The list is taken before the call because, after unregistration, the classes it names
        // would no longer be in the hive.
        const std::vector<std::string> before = classesServedBy(registry, path);
        // A negative result counts as failure and is printed as eight hex digits; zero and
        // positive results count as success.
        const std::int32_t result = function();
        if (result < 0) {
            std::fprintf(stderr, "zel-regsvr: %s failed with 0x%08x\n", entry, static_cast<unsigned>(result));
            return 1;
        }
        // For registration the hive is read again after the call, so the list shows what is
        // registered now.
        report(unregister ? "unregistered" : "registered", path,
               unregister ? before : classesServedBy(registry, path), registry);
    } catch (const std::exception &error) {
        // Errors from finding or reading the hives, such as a RegistryError, end the run with
        // status 1.
        std::fprintf(stderr, "zel-regsvr: %s\n", error.what());
        return 1;
    }
    return 0;
}
