/*
 * Keeps the batch descriptors in one process-wide set guarded by a mutex, so calls from several
 * threads see one consistent set.
 */
#include "batch_handles.h"

#include <mutex>
#include <set>

namespace kvbmp {

namespace {

std::mutex handlesLock;

std::set<int> &handles()
{
    // Built on first use.
    static std::set<int> open;
    return open;
}

} // namespace

void rememberBatchHandle(int descriptor)
{
    std::lock_guard lock(handlesLock);
    handles().insert(descriptor);
}

bool isBatchHandle(int descriptor)
{
    std::lock_guard lock(handlesLock);
    return handles().count(descriptor) != 0;
}

bool forgetBatchHandle(int descriptor)
{
    std::lock_guard lock(handlesLock);
    return handles().erase(descriptor) != 0;
}

} // namespace kvbmp
