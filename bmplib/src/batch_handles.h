// The descriptors that batch opens handed out. Descriptor numbers are reused
// at once on this system, so a stale or foreign handle must be recognised
// before it is read or closed: it could name the host's own socket or file.
#pragma once

namespace kvbmp {

void rememberBatchHandle(int descriptor);
bool isBatchHandle(int descriptor);
// Removes the handle; false when it was not one of ours.
bool forgetBatchHandle(int descriptor);

} // namespace kvbmp
