// Error information: a description and its source that a failing call leaves
// for its caller, one slot per thread.
#pragma once

#include "com/interfaces.h"

#include <string>
#include <string_view>

namespace zel::com {

HRESULT CreateErrorInfo(ICreateErrorInfo **info);
// Puts info (or nothing, for null) in the calling thread's slot; reserved must be 0.
HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo *info);
// Takes the calling thread's error information out of its slot: S_FALSE and a
// null pointer when there is none.
HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo **info);

// Leaves description (UTF-8) as the calling thread's error information and
// returns result: for a failure whose code alone does not say enough.
HRESULT failWithDescription(HRESULT result, std::string_view description);
// Takes the calling thread's error information out and returns its
// description in UTF-8; empty when there was none.
std::string takeErrorDescription();

} // namespace zel::com
