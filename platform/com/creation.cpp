/*
 * Creates objects of in-process servers. serverPathOf reads the server library's path for a class
 * id from the classes hive and insists that it is absolute. classFactoryOf loads that library once
 * per path, keeps it loaded, and looks up its DllGetClassObject. CoGetClassObject chains the two
 * and calls the entry point, and CoCreateInstance asks the resulting class factory for the
 * instance. ProgID and class id are also translated both ways through the same hive.
 */
#include "com/creation.h"

#include "com/bstr.h"
#include "com/codepage.h"
#include "com/error_info.h"
#include "com/server_library.h"
#include "registry/registry.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace zel::com {
namespace {

using registry::Registry;
using registry::RegistryError;
using registry::Root;

std::mutex modulesLock;
std::map<std::string, void *> loadedModules; // kept loaded for the life of the process

// The failures name the library and say why, as the thread's error information.
HRESULT classFactoryOf(const std::string &path, DllGetClassObjectFunction *entry)
{
    const std::lock_guard lock(modulesLock);
    // operator[] inserts a null slot for a new path, so the library is loaded only once per path;
    // the slot is erased on failure so a later call tries again.
    void *&module = loadedModules[path];
    std::string failure;
    if (!module)
        module = loadServerLibrary(path, failure);
    if (!module) {
        loadedModules.erase(path);
        return failWithDescription(CO_E_DLLNOTFOUND, failure);
    }
    *entry = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(module, "DllGetClassObject"));
    // A library that loads but has no entry point stays in the map, and each later call fails the
    // same way without reloading it.
    return *entry ? S_OK : failWithDescription(CO_E_ERRORINDLL, path + ": no DllGetClassObject");
}

// Read failures carry the registry's message as error information. A missing or empty value
// returns REGDB_E_CLASSNOTREG without one.
HRESULT serverPathOf(const CLSID &clsid, std::string *path)
{
    std::optional<std::string> found;
    try {
        found = Registry::forCurrentUser().defaultString(Root::ClassesRoot,
                                                         "CLSID\\" + formatGuid(clsid) + "\\InprocServer32");
    } catch (const RegistryError &error) {
        return failWithDescription(REGDB_E_READREGDB, error.what());
    }
    if (!found || found->empty())
        return REGDB_E_CLASSNOTREG;
    if (found->front() != '/')
        return failWithDescription(CO_E_BADPATH, *found + ": not an absolute path");
    *path = *found;
    return S_OK;
}

} // namespace

HRESULT CoGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    std::string path;
    if (const HRESULT found = serverPathOf(clsid, &path); FAILED(found))
        return found;
    DllGetClassObjectFunction entry = nullptr;
    if (const HRESULT loaded = classFactoryOf(path, &entry); FAILED(loaded))
        return loaded;
    return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID &clsid, IUnknown *outer, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory *factory = nullptr;
    if (const HRESULT got = CoGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory));
        FAILED(got))
        return got;
    // The factory reference is released whether or not creation succeeded; the object keeps
    // whatever references it needs.
    const HRESULT created = factory->CreateInstance(outer, iid, object);
    factory->Release();
    return created;
}

HRESULT ProgIDFromCLSID(const CLSID &clsid, BSTR *progId)
{
    if (!progId)
        return E_POINTER;
    *progId = nullptr;
    std::optional<std::string> found;
    try {
        found = Registry::forCurrentUser().defaultString(Root::ClassesRoot,
                                                         "CLSID\\" + formatGuid(clsid) + "\\ProgID");
    } catch (const RegistryError &) {
        // Unlike serverPathOf, these registry failures set no error description.
        return REGDB_E_READREGDB;
    }
    if (!found)
        return REGDB_E_CLASSNOTREG;
    *progId = allocString(utf8ToText(*found));
    // The registry value is UTF-8, so it is converted to UTF-16 before the BSTR is built.
    return *progId ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLSIDFromProgID(std::u16string_view progId, CLSID *clsid)
{
    if (!clsid)
        return E_POINTER;
    std::optional<std::string> found;
    try {
        found = Registry::forCurrentUser().defaultString(Root::ClassesRoot, textToUtf8(progId) + "\\CLSID");
    } catch (const RegistryError &) {
        return REGDB_E_READREGDB;
    }
    // A missing value and an unparsable one both give CO_E_CLASSSTRING, and *clsid is then left as
    // it was.
    const auto parsed = found ? parseGuid(*found) : std::nullopt;
    if (!parsed)
        return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

} // namespace zel::com
