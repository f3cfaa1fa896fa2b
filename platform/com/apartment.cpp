/*
 * Lets an object registered on one thread be reached from other threads. Each thread records the
 * apartment it joined and the chain of threads whose carried calls it is running.
 * RegisterInterfaceInGlobal stores an interface, its IDispatch when it has one, and the
 * registering apartment under a new cookie. GetInterfaceFromGlobal returns the interface itself to
 * that apartment, or to any thread when it was registered outside an apartment. Other threads get
 * a DispatchProxy, which posts each call to the owner apartment and waits for it; a caller that
 * has an apartment runs that apartment's tasks while it waits, so calls back into it are not
 * blocked.
 */
#include "com/apartment.h"

#include "com/object.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <vector>

namespace zel::com {
namespace {

// The thread's apartment; null while the thread is in none, which makes a proxy block on a
// condition variable instead of pumping.
thread_local std::shared_ptr<Apartment> joined;
// The threads whose calls this thread is running, innermost last.
thread_local std::vector<std::thread::id> servedCallers;

// The threads that wait for a call made from this thread: itself and those it serves.
std::vector<std::thread::id> waitingCallers()
{
    // The posted task carries this whole chain. For example, if B runs a call from A and then
    // calls into C, C serves both A and B.
    std::vector<std::thread::id> callers = servedCallers;
    callers.push_back(std::this_thread::get_id());
    return callers;
}

// Marks this thread as serving callers while a carried call runs.
class ServingCalls
{
public:
    // depth_ is the size before this call's callers are appended, so nested ServingCalls unwind in
    // order.
    explicit ServingCalls(const std::vector<std::thread::id> &callers) : depth_(servedCallers.size())
    {
        servedCallers.insert(servedCallers.end(), callers.begin(), callers.end());
    }
    // Cuts the stack back to exactly what it held before, dropping only this call's callers.
    ~ServingCalls() { servedCallers.resize(depth_); }
    ServingCalls(const ServingCalls &) = delete;
    ServingCalls &operator=(const ServingCalls &) = delete;

private:
    std::size_t depth_;
};

// Holds one reference to object and one to dispatch; both are released on revoke. owner is null
// when the registering thread was in no apartment.
struct TableEntry
{
    IUnknown *object = nullptr;    // the registered interface, one reference
    IDispatch *dispatch = nullptr; // its IDispatch, when it has one, one reference
    IID iid{};
    std::shared_ptr<Apartment> owner;
};

// tableLock guards table and lastCookie; cookies count up from 1, and *cookie is 0 after a failed
// registration.
std::mutex tableLock;
std::map<std::uint32_t, TableEntry> table;
std::uint32_t lastCookie = 0;

// Stands in, on other threads, for an IDispatch that lives in another
// apartment: each call is posted there and the caller waits for its result,
// running its own apartment's tasks meanwhile so that calls back to it work.
class DispatchProxy final : public IDispatch
{
public:
    // The proxy takes its own reference to target, so the caller may drop its reference once
    // construction is done.
    DispatchProxy(IDispatch *target, const IID &iid, std::shared_ptr<Apartment> owner)
        : target_(target), iid_(iid), owner_(std::move(owner))
    {
        target_->AddRef();
    }

    ~DispatchProxy() { target_->Release(); }
    DispatchProxy(const DispatchProxy &) = delete;
    DispatchProxy &operator=(const DispatchProxy &) = delete;

    // Also answers to the iid it was made for, so GetInterfaceFromGlobal can hand it out under
    // that id; any other id gets nothing.
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return answerQuery(object,
                           iid == IID_IUnknown || iid == IID_IDispatch || iid == iid_ ? this : nullptr);
    }
    // GetInterfaceFromGlobal drops its own reference right after querying, so the proxy lives only
    // as long as the references it handed out.
    ULONG AddRef() override { return references_.add(); }
    ULONG Release() override { return references_.release(this); }
    HRESULT GetTypeInfoCount(std::uint32_t *count) override
    {
        // The lambdas capture the arguments by reference, which holds because run returns only
        // after the call has finished on the owner's thread.
        return run([&] { return target_->GetTypeInfoCount(count); });
    }
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo **info) override
    {
        return run([&] { return target_->GetTypeInfo(index, locale, info); });
    }
    HRESULT GetIDsOfNames(const IID &iid, OLECHAR **names, std::uint32_t count, LCID locale,
                          DISPID *ids) override
    {
        return run([&] { return target_->GetIDsOfNames(iid, names, count, locale, ids); });
    }
    HRESULT Invoke(DISPID member, const IID &iid, LCID locale, std::uint16_t flags, DISPPARAMS *parameters,
                   VARIANT *result, EXCEPINFO *exception, std::uint32_t *argumentError) override
    {
        return run([&] {
            return target_->Invoke(member, iid, locale, flags, parameters, result, exception, argumentError);
        });
    }

private:
    // Shared between the waiting caller and the posted task through a shared_ptr, so it outlives
    // whichever side finishes last.
    struct Call
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        HRESULT result = S_OK;
    };

    // A caller already in the owner apartment calls directly, because posting to its own queue and
    // then waiting would never end. Otherwise the task records the waiting threads, runs the call,
    // and marks it done under the lock. It then wakes both kinds of waiter: notify_all for a
    // thread in no apartment, and an empty task posted to the caller's apartment so that its
    // pumpUntil checks done again.
    HRESULT run(const std::function<HRESULT()> &call)
    {
        const std::shared_ptr<Apartment> caller = currentApartment();
        if (caller == owner_)
            return call();
        auto state = std::make_shared<Call>();
        owner_->post([state, call, caller, callers = waitingCallers()] {
            const ServingCalls serving(callers);
            const HRESULT result = call();
            {
                const std::lock_guard lock(state->lock);
                state->result = result;
                state->done = true;
            }
            state->finished.notify_all();
            if (caller)
                caller->post([] {});
        });
        auto finished = [&] {
            const std::lock_guard lock(state->lock);
            return state->done;
        };
        if (caller) {
            // An hour-long timeout only returns to the loop, so the caller waits until the call is
            // done, running its own tasks in the meantime.
            while (!caller->pumpUntil(finished, std::chrono::hours(1))) {
            }
        } else {
            std::unique_lock lock(state->lock);
            state->finished.wait(lock, [&] { return state->done; });
        }
        // Reading result here is ordered after the write because done was seen true under the same
        // lock.
        return state->result;
    }

    ReferenceCount references_;
    IDispatch *target_;
    IID iid_;
    std::shared_ptr<Apartment> owner_;
};

} // namespace

// Notifies after the lock is released, so a woken pump can take the task at once.
void PumpApartment::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(lock_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

// The caller must hold lock_ and the queue must not be empty; the lock parameter only shows that
// it is held.
std::function<void()> PumpApartment::take(std::unique_lock<std::mutex> &)
{
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

// Runs only as many tasks as were queued on entry. Tasks posted meanwhile, including by the tasks
// themselves, wait for a later call: with 2 queued, where the first posts a third, 2 run and the
// third stays queued. The lock is released while each task runs so that tasks can post.
std::size_t PumpApartment::runPending()
{
    std::size_t count = 0;
    std::unique_lock lock(lock_);
    for (std::size_t queued = tasks_.size(); queued > 0 && !tasks_.empty(); --queued) {
        auto task = take(lock);
        lock.unlock();
        task();
        ++count;
        lock.lock();
    }
    return count;
}

// done is checked before each wait and after every single task. On timeout with an empty queue,
// done is asked once more, so a result that arrived at the deadline still counts.
bool PumpApartment::pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        std::unique_lock lock(lock_);
        if (!posted_.wait_until(lock, deadline, [&] { return !tasks_.empty(); }))
            return done();
        auto task = take(lock);
        lock.unlock();
        task();
    }
}

void joinApartment(std::shared_ptr<Apartment> apartment)
{
    joined = std::move(apartment);
}

void leaveApartment()
{
    joined.reset();
}

std::shared_ptr<Apartment> currentApartment()
{
    return joined;
}

bool servesCallFrom(std::thread::id caller)
{
    return caller == std::this_thread::get_id() ||
           std::find(servedCallers.begin(), servedCallers.end(), caller) != servedCallers.end();
}

// The reference kept is the one from querying for iid, and a failure there returns that query's
// result. A missing IDispatch is not an error: the entry then reaches other apartments only as
// E_NOINTERFACE. The owner is the registering thread's apartment.
HRESULT RegisterInterfaceInGlobal(IUnknown *object, const IID &iid, std::uint32_t *cookie)
{
    if (!object || !cookie)
        return E_POINTER;
    *cookie = 0;
    TableEntry entry;
    if (const HRESULT found = object->QueryInterface(iid, reinterpret_cast<void **>(&entry.object));
        FAILED(found))
        return found;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&entry.dispatch))))
        entry.dispatch = nullptr;
    entry.iid = iid;
    entry.owner = currentApartment();
    const std::lock_guard lock(tableLock);
    *cookie = ++lastCookie;
    table.emplace(*cookie, std::move(entry));
    return S_OK;
}

// The entry is removed under the lock but released after it, because a final Release may run
// object code that uses this table again, and tableLock is not recursive.
HRESULT RevokeInterfaceFromGlobal(std::uint32_t cookie)
{
    TableEntry entry;
    {
        const std::lock_guard lock(tableLock);
        const auto found = table.find(cookie);
        if (found == table.end())
            return E_INVALIDARG;
        entry = std::move(found->second);
        table.erase(found);
    }
    entry.object->Release();
    if (entry.dispatch)
        entry.dispatch->Release();
    return S_OK;
}

// References are taken under the lock so that a concurrent revoke cannot free the objects while
// they are used here. Same apartment, or no owner: query directly. Another apartment with no
// IDispatch: E_NOINTERFACE. Otherwise: a proxy.
HRESULT GetInterfaceFromGlobal(std::uint32_t cookie, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IUnknown *target = nullptr;
    IDispatch *dispatch = nullptr;
    std::shared_ptr<Apartment> owner;
    {
        const std::lock_guard lock(tableLock);
        const auto found = table.find(cookie);
        if (found == table.end())
            return E_INVALIDARG;
        target = found->second.object;
        dispatch = found->second.dispatch;
        owner = found->second.owner;
        // Kept alive while it is used outside the lock.
        target->AddRef();
        if (dispatch)
            dispatch->AddRef();
    }
    const bool sameApartment = !owner || owner == currentApartment();
    const HRESULT direct = sameApartment ? target->QueryInterface(iid, object) : S_OK;
    target->Release();
    if (sameApartment || !dispatch) {
        if (dispatch)
            dispatch->Release();
        return sameApartment ? direct : E_NOINTERFACE;
    }
    auto *proxy = new (std::nothrow) DispatchProxy(dispatch, iid, owner);
    // The proxy added its own reference in its constructor, so the one taken under the lock is
    // dropped here either way.
    dispatch->Release();
    if (!proxy)
        return E_OUTOFMEMORY;
    const HRESULT answered = proxy->QueryInterface(iid, object);
    proxy->Release();
    return answered;
}

} // namespace zel::com
