// Error information: a description and its source that a failing call leaves
// for its caller, one slot per thread.
#pragma once

#include "com/interfaces.h"

namespace zel::com {

HRESULT CreateErrorInfo(ICreateErrorInfo **info);
// Puts info (or nothing, for null) in the calling thread's slot; reserved must be 0.
HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo *info);
// Takes the calling thread's error information out of its slot: S_FALSE and a
// null pointer when there is none.
HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo **info);

} // namespace zel::com
