// A minimal in-process server for the runtime's tests: one class whose object
// answers DISPID 1 (a property get) with the number 42.
#include "com/server.h"

#include <atomic>
#include <new>

using namespace zel::com;

namespace {

// The same class id as the registry script below.
const CLSID probeClass = guid("{80F64115-709E-47CA-9573-109CE033DCCD}");
// Each Probe locks the module while it is alive, which is what DllCanUnloadNow reports on.
ServerModule probeModule;

class Probe final : public IDispatch
{
public:
    Probe() { probeModule.lock(); }
    ~Probe() { probeModule.unlock(); }

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        // Only IUnknown and IDispatch are handed out; any other iid reaches answerQuery as null.
        return answerQuery(object, iid == IID_IUnknown || iid == IID_IDispatch ? this : nullptr);
    }
    ULONG AddRef() override { return references_.add(); }
    ULONG Release() override { return references_.release(this); }
    HRESULT GetTypeInfoCount(std::uint32_t *count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo **) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(const IID &, OLECHAR **, std::uint32_t, LCID, DISPID *) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID member, const IID &, LCID, std::uint16_t flags, DISPPARAMS *, VARIANT *result,
                   EXCEPINFO *, std::uint32_t *) override
    {
        // Only DISPID 1 read as a property is answered.
        if (member != 1 || !(flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        if (result) {
            // Clears whatever the caller's VARIANT held before it is overwritten.
            VariantClear(result);
            result->vt = VT_I4;
            result->lVal = 42;
        }
        return S_OK;
    }

private:
    ReferenceCount references_;
};

// On removal the CLSID key itself is never deleted, the class's own key is forced out, and the
// ProgID key is removed.
const zel::registry::Script probeScript = {
    {"CLSID",
     {},
     zel::registry::Removal::NeverRemove,
     {{"{80F64115-709E-47CA-9573-109CE033DCCD}",
       {{"", "Probe Class"}},
       zel::registry::Removal::ForceRemove,
       {{"InprocServer32", {{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}},
        {"ProgID", {{"", "ZelTest.Probe.1"}}}}}}},
    {"ZelTest.Probe.1",
     {{"", "Probe Class"}},
     zel::registry::Removal::Remove,
     {{"CLSID", {{"", "{80F64115-709E-47CA-9573-109CE033DCCD}"}}}}},
};

HRESULT createProbe(const IID &iid, void **object)
{
    // The nothrow form yields null instead of throwing, which becomes E_OUTOFMEMORY.
    auto *probe = new (std::nothrow) Probe;
    if (!probe)
        return E_OUTOFMEMORY;
    const HRESULT answered = probe->QueryInterface(iid, object);
    // This function's own reference is given up whether or not the query succeeded, so on success
    // only the caller's pointer keeps the object.
    probe->Release();
    return answered;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    // classObjectFor is given the one class this server serves, together with its module and
    // factory.
    return classObjectFor(probeClass, probeModule, createProbe, clsid, iid, object);
}

HRESULT DllCanUnloadNow()
{
    return probeModule.canUnloadNow();
}

HRESULT DllRegisterServer()
{
    // Passes the address of a function inside this module to the registration.
    return registerServerScript(probeScript, reinterpret_cast<const void *>(&DllGetClassObject));
}

HRESULT DllUnregisterServer()
{
    return unregisterServerScript(probeScript);
}
}
