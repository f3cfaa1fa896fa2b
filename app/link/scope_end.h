// Runs a release step when a scope ends, on every way out of it, so a
// failure on the way cannot leave a window shown or a hold taken.
#pragma once

#include <utility>

namespace zel {

template <typename Release> class ScopeEnd
{
public:
    explicit ScopeEnd(Release release) : release_(std::move(release)) {}
    ~ScopeEnd() { release_(); }
    ScopeEnd(const ScopeEnd &) = delete;
    ScopeEnd &operator=(const ScopeEnd &) = delete;

private:
    Release release_;
};

} // namespace zel
