// Loading the library of an in-process server, as creation by class id and
// the registration tool do.
#pragma once

#include <string>

namespace zel::com {

// Opens the library at `path` with every symbol bound now. Only a regular
// file is opened: the loader's plain open would wait for ever on a named
// pipe. Null when the library cannot be loaded; `failure` then says why,
// beginning with the path.
void *loadServerLibrary(const std::string &path, std::string &failure);

} // namespace zel::com
