/*
 * Implements the shared server pieces. The class factory defers creation to a stored creator.
 * classObjectFor hands a factory out only for the served class id. Registration finds the
 * library's own path through the dynamic loader and applies a script under the current user's
 * classes root. Registry errors become E_ACCESSDENIED and allocation failures E_OUTOFMEMORY; any
 * other exception passes through to the caller.
 */
#include "com/server.h"

#include "registry/registry.h"

#include <dlfcn.h>
#include <filesystem>
#include <new>

namespace zel::com {

HRESULT ClassFactory::QueryInterface(const IID &iid, void **object)
{
    return answerQuery(object, iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr);
}

HRESULT ClassFactory::CreateInstance(IUnknown *outer, const IID &iid, void **object)
{
    // The output pointer is nulled first, so each refusal below leaves the caller null.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return creator_(iid, object);
}

HRESULT ClassFactory::LockServer(int lock)
{
    if (lock)
        module_.lock();
    else
        module_.unlock();
    return S_OK;
}

HRESULT classObjectFor(const CLSID &served, ServerModule &module, ClassFactory::Creator creator,
                       const CLSID &clsid, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The factory starts with one reference. QueryInterface adds the caller's, and Release drops
    // the one from construction. A failed query therefore deletes the factory, and a successful
    // one leaves the caller as its only owner.
    auto *factory = new (std::nothrow) ClassFactory(module, std::move(creator));
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT answered = factory->QueryInterface(iid, object);
    factory->Release();
    return answered;
}

std::string modulePathOf(const void *address)
{
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname)
        return {};
    std::error_code error;
    // canonical resolves links and relative parts, and fails when the file is gone. This failure,
    // like a failed dladdr, yields an empty path.
    const auto absolute = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::string() : absolute.string();
}

HRESULT registerServerScript(const registry::Script &script, const void *addressInModule)
{
    const std::string path = modulePathOf(addressInModule);
    if (path.empty())
        return E_UNEXPECTED;
    try {
        registry::Registry::forCurrentUser().update(registry::Root::ClassesRoot, [&](registry::Hive &hive) {
            // %MODULEDIR% is the parent of the resolved path: /opt/app/lib/x.so gives
            // /opt/app/lib.
            registry::registerScript(
                hive, script,
                {{"MODULE", path}, {"MODULEDIR", std::filesystem::path(path).parent_path().string()}});
        });
    } catch (const registry::RegistryError &) {
        return E_ACCESSDENIED;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT unregisterServerScript(const registry::Script &script)
{
    try {
        registry::Registry::forCurrentUser().update(registry::Root::ClassesRoot, [&](registry::Hive &hive) {
            registry::unregisterScript(hive, script);
        });
    } catch (const registry::RegistryError &) {
        return E_ACCESSDENIED;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace zel::com
