/*
 * Keeps the sinks advised on one outgoing interface as cookies of the process's global interface
 * table and calls them back by dispatch id. Advise registers the sink's interface and stores the
 * cookie in the first free slot, and Unadvise zeroes that slot and revokes the cookie. Raise and
 * EnumConnections fetch each sink from the table by cookie under sinkLock_. Reference counting
 * goes to the container, so the point keeps no count of its own.
 */
#include "connection_point.h"

#include "com/apartment.h"
#include "com/enumerator.h"
#include "com/object.h"

#include <algorithm>
#include <new>

namespace zel::usb {

using namespace com;

ConnectionPoint::ConnectionPoint(IConnectionPointContainer &container, const IID &iid)
    : container_(container), iid_(iid)
{}

ConnectionPoint::~ConnectionPoint()
{
    // Cookies still advised at destruction are revoked here; zero slots are free and are skipped.
    for (std::uint32_t cookie : slots_)
        if (cookie)
            RevokeInterfaceFromGlobal(cookie);
}

HRESULT ConnectionPoint::QueryInterface(const IID &iid, void **object)
{
    return answerQuery(object, iid == IID_IUnknown || iid == IID_IConnectionPoint ? this : nullptr);
}

HRESULT ConnectionPoint::GetConnectionInterface(IID *iid)
{
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer **container)
{
    if (!container)
        return E_POINTER;
    *container = &container_;
    container_.AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown *sink, std::uint32_t *cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    IUnknown *events = nullptr;
    // The sink must answer the point's own interface. Asking for it also takes a reference, which
    // is released after registration whatever its outcome.
    const HRESULT found = sink->QueryInterface(iid_, reinterpret_cast<void **>(&events));
    if (found == E_NOINTERFACE)
        return CONNECT_E_CANNOTCONNECT;
    if (FAILED(found))
        return found;
    HRESULT result = S_OK;
    {
        const std::lock_guard lock(sinkLock_);
        std::uint32_t registered = 0;
        result = RegisterInterfaceInGlobal(events, iid_, &registered);
        if (SUCCEEDED(result)) {
            try {
                // Slots freed by Unadvise are reused before the vector grows, so the index of a
                // live slot never changes.
                const auto free = std::find(slots_.begin(), slots_.end(), 0u);
                if (free != slots_.end())
                    *free = registered;
                else
                    slots_.push_back(registered);
                *cookie = registered;
            } catch (const std::bad_alloc &) {
                // Without room for the cookie, the registration is undone so that no table entry
                // is left without a slot.
                RevokeInterfaceFromGlobal(registered);
                result = CONNECT_E_ADVISELIMIT;
            }
        }
    }
    events->Release();
    return result;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie)
{
    {
        const std::lock_guard lock(sinkLock_);
        // Cookie 0 marks a free slot, so it is never matched and always reports no connection.
        const auto found = cookie ? std::find(slots_.begin(), slots_.end(), cookie) : slots_.end();
        if (found == slots_.end())
            return CONNECT_E_NOCONNECTION;
        *found = 0;
    }
    // Revoking happens after the lock is dropped. The slot is already free by then, so a
    // concurrent Advise may reuse it.
    return RevokeInterfaceFromGlobal(cookie);
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections **connections)
{
    if (!connections)
        return E_POINTER;
    *connections = nullptr;
    std::vector<CONNECTDATA> found;
    try {
        const std::lock_guard lock(sinkLock_);
        found.reserve(slots_.size());
        for (std::uint32_t cookie : slots_) {
            CONNECTDATA connection{nullptr, cookie};
            if (cookie &&
                SUCCEEDED(GetInterfaceFromGlobal(cookie, iid_, reinterpret_cast<void **>(&connection.pUnk))))
                found.push_back(connection);
        }
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    // Each entry holds a reference from GetInterfaceFromGlobal; if the enumerator cannot be
    // allocated, those references are released here.
    auto *enumerator = new (std::nothrow) ConnectionEnumerator(std::move(found));
    if (!enumerator) {
        for (const CONNECTDATA &connection : found)
            connection.pUnk->Release();
        return E_OUTOFMEMORY;
    }
    *connections = enumerator;
    return S_OK;
}

void ConnectionPoint::raise(DISPID method, const std::function<bool()> &wanted)
{
    std::size_t count = 0;
    {
        const std::lock_guard lock(sinkLock_);
        count = slots_.size();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (wanted && !wanted())
            return;
        IDispatch *sink = nullptr;
        {
            // The lock is held only while fetching the sink, never during Invoke, so a handler
            // that calls Advise or Unadvise does not block on it.
            const std::lock_guard lock(sinkLock_);
            if (i < slots_.size() && slots_[i] &&
                FAILED(GetInterfaceFromGlobal(slots_[i], iid_, reinterpret_cast<void **>(&sink))))
                sink = nullptr;
        }
        if (!sink)
            continue;
        DISPPARAMS none;
        sink->Invoke(method, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                     nullptr);
        sink->Release();
    }
}

} // namespace zel::usb
