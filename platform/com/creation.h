// Creating objects of in-process servers by class id, through the classes hive
// of the registry: CLSID\{...}\InprocServer32 names the server library by its
// absolute path; a relative name is refused, since the library search path or
// the working folder would decide which code runs.
#pragma once

#include "com/interfaces.h"

namespace zel::com {

HRESULT CoGetClassObject(const CLSID &clsid, const IID &iid, void **object);
HRESULT CoCreateInstance(const CLSID &clsid, IUnknown *outer, const IID &iid, void **object);

// The ProgID registered for a class (a new BSTR the caller frees), and back.
HRESULT ProgIDFromCLSID(const CLSID &clsid, BSTR *progId);
HRESULT CLSIDFromProgID(std::u16string_view progId, CLSID *clsid);

} // namespace zel::com
