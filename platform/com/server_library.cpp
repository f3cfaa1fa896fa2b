/*
 * Checks that a server library path names a regular file, then hands it to dlopen with immediate
 * binding. Any failure is described in failure.
 */
#include "com/server_library.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace zel::com {

void *loadServerLibrary(const std::string &path, std::string &failure)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        failure = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = path + ": not a regular file";
        return nullptr;
    }
    // RTLD_LOCAL keeps this library's symbols from being used to resolve libraries loaded later.
    void *library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        failure = ::dlerror();
    return library;
}

} // namespace zel::com
