// Apartments: a thread that owns objects joins an apartment, and calls that
// other threads make on those objects are carried to it and run there. The
// program's window thread uses an apartment that posts to its event loop; tests
// and plain threads use PumpApartment.
#pragma once

#include "com/interfaces.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zel::com {

class Apartment
{
public:
    virtual ~Apartment() = default;
    // Queues task to run on the apartment's thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // On the apartment's thread: runs posted tasks until done() holds or the
    // time is up; true when done. Whoever makes done() true posts a task (an
    // empty one will do) so that the pump looks again.
    virtual bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) = 0;
};

// A task queue that the owning thread empties when it pumps.
class PumpApartment final : public Apartment
{
public:
    void post(std::function<void()> task) override;
    bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) override;
    std::size_t runPending(); // runs what is queued now, returns how many ran

private:
    std::function<void()> take(std::unique_lock<std::mutex> &lock);

    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

// The calling thread's apartment: joined, left, or null for a thread in none.
void joinApartment(std::shared_ptr<Apartment> apartment);
void leaveApartment();
std::shared_ptr<Apartment> currentApartment();

// True when the calling thread is the thread caller, or is running a call
// that caller carried to this thread's apartment (directly or through other
// apartments): caller then waits for this thread, and waiting for caller here
// would never end.
bool servesCallFrom(std::thread::id caller);

// The process-wide table through which an interface registered on one thread
// is reached from others. A thread in another apartment (or in none) gets a
// stand-in whose IDispatch calls run on the registering thread's apartment
// while the caller waits; the registering apartment gets the interface itself.
HRESULT RegisterInterfaceInGlobal(IUnknown *object, const IID &iid, std::uint32_t *cookie);
HRESULT RevokeInterfaceFromGlobal(std::uint32_t cookie);
HRESULT GetInterfaceFromGlobal(std::uint32_t cookie, const IID &iid, void **object);

} // namespace zel::com
