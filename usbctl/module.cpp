// The library's entry points, the only symbols it exports.
#include "com/server.h"
#include "registration.h"
#include "usb_comm.h"

using namespace zel::com;
using namespace zel::usb;

namespace {

// Copies the control's entries and appends the type library's, so one pass registers or
// unregisters both, in that order.
zel::registry::Script fullRegistrationScript()
{
    zel::registry::Script script = controlRegistrationScript();
    const auto &typeLibrary = typeLibraryRegistrationScript();
    script.insert(script.end(), typeLibrary.begin(), typeLibrary.end());
    return script;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // Whether the library may be unloaded is left wholly to the module object that is also handed
    // to the class factory below.
    return usbModule().canUnloadNow();
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid,
                                                                 void **object)
{
    return classObjectFor(CLSID_UsbComm, usbModule(), UsbComm::create, clsid, iid, object);
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // Building the script copies both scripts and can run out of memory; that failure becomes
    // E_OUTOFMEMORY instead of an exception leaving this C entry point.
    try {
        return registerServerScript(fullRegistrationScript(),
                                    reinterpret_cast<const void *>(&DllRegisterServer));
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    try {
        return unregisterServerScript(fullRegistrationScript());
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}
}
