// A connection point of the control: the list of connected sinks of one
// outgoing interface. Sinks are kept in the process's interface table, so a
// raising from another thread reaches each sink on its own thread.
#pragma once

#include "com/interfaces.h"

#include <functional>
#include <mutex>
#include <vector>

namespace zel::usb {

class ConnectionPoint final : public com::IConnectionPoint
{
public:
    // The point lives inside container and shares its lifetime.
    ConnectionPoint(com::IConnectionPointContainer &container, const com::IID &iid);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint &) = delete;
    ConnectionPoint &operator=(const ConnectionPoint &) = delete;

    com::HRESULT QueryInterface(const com::IID &iid, void **object) override;
    com::ULONG AddRef() override { return container_.AddRef(); }
    com::ULONG Release() override { return container_.Release(); }
    com::HRESULT GetConnectionInterface(com::IID *iid) override;
    com::HRESULT GetConnectionPointContainer(com::IConnectionPointContainer **container) override;
    com::HRESULT Advise(com::IUnknown *sink, std::uint32_t *cookie) override;
    com::HRESULT Unadvise(std::uint32_t cookie) override;
    com::HRESULT EnumConnections(com::IEnumConnections **connections) override;

    // Calls method (no arguments, no result) on every connected sink; a sink
    // that fails or cannot be reached is passed over. When given, wanted is
    // asked before each call, and the raising ends once it answers false.
    void raise(com::DISPID method, const std::function<bool()> &wanted = {});

    const com::IID &iid() const { return iid_; }

private:
    com::IConnectionPointContainer &container_;
    com::IID iid_;
    std::mutex sinkLock_;
    std::vector<std::uint32_t> slots_; // table cookies; 0 marks a free slot
};

} // namespace zel::usb
