// Pieces every in-process server needs: its count of live objects and locks,
// a class factory, and registration of its script with its own path.
#pragma once

#include "com/interfaces.h"
#include "com/object.h"
#include "registry/registration_script.h"

#include <atomic>
#include <functional>
#include <string>

namespace zel::com {

// Objects and factory locks that keep a server library in use.
class ServerModule
{
public:
    void lock() { ++count_; }
    void unlock() { --count_; }
    HRESULT canUnloadNow() const { return count_ == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<long> count_{0};
};

// Makes objects of one class. The factory itself does not keep the module in
// use; only LockServer and the objects made do. Aggregation is refused.
class ClassFactory final : public IClassFactory
{
public:
    using Creator = std::function<HRESULT(const IID &iid, void **object)>;
    ClassFactory(ServerModule &module, Creator creator) : module_(module), creator_(std::move(creator)) {}

    HRESULT QueryInterface(const IID &iid, void **object) override;
    ULONG AddRef() override { return references_.add(); }
    ULONG Release() override { return references_.release(this); }
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) override;
    HRESULT LockServer(int lock) override;

private:
    ReferenceCount references_;
    ServerModule &module_;
    Creator creator_;
};

// The class factory for clsid when it is the server's class, else CLASS_E_CLASSNOTAVAILABLE.
HRESULT classObjectFor(const CLSID &served, ServerModule &module, ClassFactory::Creator creator,
                       const CLSID &clsid, const IID &iid, void **object);

// The absolute path of the library that holds address.
std::string modulePathOf(const void *address);

// Applies script to the classes hive of the user's registry, with %MODULE%
// standing for the library that holds addressInModule and %MODULEDIR% for its
// folder; the unregistering
// counterpart takes it out by its removal rules.
HRESULT registerServerScript(const registry::Script &script, const void *addressInModule);
HRESULT unregisterServerScript(const registry::Script &script);

} // namespace zel::com
