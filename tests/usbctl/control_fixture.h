// Helpers for driving the built control the way a host does: registered in a
// temporary hive, created by class id, called late-bound by DISPID, with a
// fake device port put in through the site of the tests' build.
#pragma once

#include "com/apartment.h"
#include "com/bstr.h"
#include "com/codepage.h"
#include "com/creation.h"
#include "com/error_info.h"
#include "com/message_box.h"
#include "temporary_registry.h"
#include "type_library.h"
#include "device_port_site.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::test {

// A printer on the end of two pipes, scripted by the test.
class FakeDevicePort final : public usb::UsbDevicePort
{
public:
    // Runs onDestroyed, if it is set, as the last owner drops the port.
    ~FakeDevicePort() override
    {
        if (onDestroyed)
            onDestroyed();
    }

    // duringSearch runs before the lock is taken, so a handler may call members that lock. Every
    // call is counted. Once the pipe is open it stays open until CloseWritePipe, even if
    // writePipeOpens later turns false.
    bool OpenWritePipe() override
    {
        if (duringSearch)
            duringSearch();
        const std::lock_guard lock(mutex);
        ++writeOpens;
        writeOpen = writeOpen || writePipeOpens;
        return writeOpen;
    }
    // Counts the call. An open read pipe stays open until CloseReadPipe; a closed one opens only
    // while readPipeOpens is true.
    bool OpenReadPipe() override
    {
        const std::lock_guard lock(mutex);
        ++readOpens;
        readOpen = readOpen || readPipeOpens;
        return readOpen;
    }
    bool CloseWritePipe() override
    {
        const std::lock_guard lock(mutex);
        writeOpen = false;
        return true;
    }
    bool CloseReadPipe() override
    {
        const std::lock_guard lock(mutex);
        readOpen = false;
        return true;
    }
    // duringWrite runs outside the lock. Every write is recorded, including a failing one, and the
    // call succeeds only while writeSucceeds is true and the write pipe is open.
    bool Write(const std::uint8_t *data, std::size_t count) override
    {
        if (duringWrite)
            duringWrite();
        const std::lock_guard lock(mutex);
        written.emplace_back(reinterpret_cast<const char *>(data), count);
        return writeSucceeds && writeOpen;
    }
    // Counts the call and notifies, so deliver and readOutcomes can see the reader come back. It
    // then blocks until a stop, incoming bytes or a scripted outcome arrives. A stop wins over
    // both, and scripted outcomes are used before bytes. count is the buffer size on entry and the
    // bytes taken on return. For example, count 4 with "abcdef" waiting takes "abcd" and leaves
    // "ef".
    bool Read(std::uint8_t *buffer, std::size_t &count) override
    {
        std::unique_lock lock(mutex);
        ++readCalls;
        changed.notify_all();
        changed.wait(lock, [&] { return stopped || !incoming.empty() || !outcomes.empty(); });
        if (!stopped && !outcomes.empty()) {
            const bool succeeded = outcomes.front();
            outcomes.pop_front();
            // Marks this read as the one that used the outcome, which the waiting readOutcomes
            // compares against readCalls.
            takingCall = readCalls;
            count = 0;
            return succeeded;
        }
        if (stopped) {
            count = 0;
            return false;
        }
        const std::size_t taken = std::min(count, incoming.size());
        std::copy_n(incoming.begin(), taken, buffer);
        incoming.erase(0, taken);
        takingCall = readCalls;
        count = taken;
        return true;
    }
    // Wakes a blocked Read, which then returns false with no bytes; every later Read fails at once
    // until ClearStopEvent.
    void SetStopEvent() override
    {
        const std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    void ClearStopEvent() override
    {
        const std::lock_guard lock(mutex);
        stopped = false;
    }
    // Recorded, not taken: a moment's real wait keeps a throttled reader from spinning.
    void Pause(std::chrono::milliseconds duration) override
    {
        // Waits at most one real millisecond, and returns sooner on a stop.
        std::unique_lock lock(mutex);
        pauses.push_back(duration);
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(1), [&] { return stopped; });
    }

    // Hands bytes to the reader and waits until it has queued them: it has
    // when, after the read that took the last of them, it asks for the next.
    void deliver(const std::string &bytes)
    {
        // Setting takingCall to the maximum keeps the wait from ending until a read actually takes
        // the bytes and records its number. The wait then ends when the next Read starts. For
        // example, if read 7 takes the last byte, the wait ends when read 8 begins. A timeout
        // fails the test and returns from deliver.
        std::unique_lock lock(mutex);
        takingCall = std::numeric_limits<int>::max();
        incoming += bytes;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return incoming.empty() && readCalls > takingCall;
        })) << "the reader never came back for more";
    }

    // Puts bytes where the reader's next read finds them, without waiting for it.
    void offer(const std::string &bytes)
    {
        const std::lock_guard lock(mutex);
        incoming += bytes;
        changed.notify_all();
    }

    // Makes the reader's next reads succeed without bytes (true) or fail
    // (false), and waits until it asks for the read after them.
    void readOutcomes(std::initializer_list<bool> results)
    {
        // Uses the same handshake as deliver: the wait ends only when every scripted outcome is
        // used up and the read after the last one has begun.
        std::unique_lock lock(mutex);
        takingCall = std::numeric_limits<int>::max();
        outcomes.insert(outcomes.end(), results);
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return outcomes.empty() && readCalls > takingCall;
        })) << "the reader never came back for more";
    }

    // Returns a copy taken under the lock, so the test can inspect the writes while the control's
    // threads keep writing.
    std::vector<std::string> writes()
    {
        const std::lock_guard lock(mutex);
        return written;
    }

    // Guards the pipe states, counters and buffers below, and is the lock that changed waits on.
    std::mutex mutex;
    std::condition_variable changed;
    // Whether an open call succeeds while the pipe is closed; set these before the control
    // searches for the device.
    bool writePipeOpens = true;
    bool readPipeOpens = true;
    bool writeSucceeds = true;
    bool writeOpen = false;
    bool readOpen = false;
    bool stopped = false;
    int writeOpens = 0;
    int readOpens = 0;
    int readCalls = 0;
    int takingCall = 0; // the read that took the last delivered bytes
    std::string incoming;
    std::deque<bool> outcomes; // scripted reads without bytes, before incoming
    std::vector<std::string> written;
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void()> duringWrite;
    std::function<void()> duringSearch; // what a handler served during a box of the device search does
    std::function<void()> onDestroyed;  // when the control lets its port go
};

// The outcome of one late-bound call.
struct Call
{
    // Holds what Invoke returned, the result variant, the exception details and the index of a bad
    // argument. argumentError keeps ~0u unless Invoke sets it.
    com::HRESULT result = com::S_OK;
    com::Variant value;
    com::EXCEPINFO exception;
    std::uint32_t argumentError = ~0u;

    Call() = default;
    // Clears the source's exception so only the moved-to Call frees its strings. The user-declared
    // move constructor also leaves Call without an implicit copy, so the strings always have one
    // owner.
    Call(Call &&other) noexcept
        : result(other.result), value(std::move(other.value)), exception(other.exception),
          argumentError(other.argumentError)
    {
        other.exception = com::EXCEPINFO{};
    }
    // Frees the three strings Invoke may have placed in the exception details.
    ~Call()
    {
        com::SysFreeString(exception.bstrSource);
        com::SysFreeString(exception.bstrDescription);
        com::SysFreeString(exception.bstrHelpFile);
    }
};

// One control created by class id from the built library.
class Control
{
public:
    // Creates the control by class id and asks for IDispatch; a failure is recorded as a test
    // failure.
    Control()
    {
        const com::HRESULT created = com::CoCreateInstance(usb::CLSID_UsbComm, nullptr, com::IID_IDispatch,
                                                           reinterpret_cast<void **>(&dispatch));
        EXPECT_EQ(created, com::S_OK);
    }
    ~Control()
    {
        if (dispatch)
            dispatch->Release();
    }
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    // Hands the control a new fake port through its site interface and returns the same shared
    // pointer, so the test scripts the port the control uses. The site reference is released once
    // SetDevicePort has been called.
    std::shared_ptr<FakeDevicePort> attachFakePort()
    {
        auto port = std::make_shared<FakeDevicePort>();
        IUsbDevicePortSite *site = nullptr;
        EXPECT_EQ(dispatch->QueryInterface(IID_IUsbDevicePortSite, reinterpret_cast<void **>(&site)),
                  com::S_OK);
        if (site) {
            EXPECT_EQ(site->SetDevicePort(port), com::S_OK);
            site->Release();
        }
        return port;
    }

    // Invokes with no arguments. flags defaults to a property get, but a caller can pass a method
    // call instead.
    Call get(com::DISPID id, std::uint16_t flags = com::DISPATCH_PROPERTYGET)
    {
        Call call;
        com::DISPPARAMS none;
        call.result = dispatch->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, &none, &call.value,
                                       &call.exception, &call.argumentError);
        return call;
    }

    // Passes the value as the single argument, named DISPID_PROPERTYPUT as a property put through
    // IDispatch requires, and asks for no result.
    Call put(com::DISPID id, const com::VARIANT &value)
    {
        Call call;
        com::VARIANT argument = value;
        com::DISPID named = com::DISPID_PROPERTYPUT;
        com::DISPPARAMS parameters{&argument, &named, 1, 1};
        call.result = dispatch->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_PROPERTYPUT,
                                       &parameters, nullptr, &call.exception, &call.argumentError);
        return call;
    }

    // Lets a temporary Variant be passed directly; it lives until the full expression, and so the
    // Invoke, has finished.
    Call put(com::DISPID id, com::Variant &&value)
    {
        return put(id, static_cast<const com::VARIANT &>(value));
    }

    // Converts the result to VT_I4, so a 16-bit or other convertible property comes back as a
    // 32-bit number.
    std::int32_t number(com::DISPID id)
    {
        Call call = get(id);
        EXPECT_EQ(call.result, com::S_OK) << "DISPID " << id;
        com::Variant wide;
        EXPECT_EQ(com::VariantChangeType(&wide, &call.value, 0, com::VT_I4), com::S_OK);
        return wide.lVal;
    }

    // Expects a BSTR and returns its bytes; any other type yields "<not text>", so the failed
    // comparison shows what went wrong.
    std::string bytes(com::DISPID id)
    {
        Call call = get(id);
        EXPECT_EQ(call.result, com::S_OK);
        EXPECT_EQ(call.value.vt, com::VT_BSTR);
        return call.value.vt == com::VT_BSTR ? com::bstrToBytes(call.value.bstrVal)
                                             : std::string("<not text>");
    }

    com::IDispatch *dispatch = nullptr;
};

// Counts OnComm calls and what CommEvent and OutBufferCount read inside them.
class EventSink final : public com::IDispatch
{
public:
    explicit EventSink(com::IDispatch *control) : control_(control) {}

    com::HRESULT QueryInterface(const com::IID &iid, void **object) override
    {
        if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == usb::DIID__IUsbCommEvents) {
            *object = static_cast<com::IDispatch *>(this);
            AddRef();
            return com::S_OK;
        }
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // Only counts; the sink never deletes itself, so it must outlive every connection to it.
    com::ULONG AddRef() override { return ++references; }
    com::ULONG Release() override { return --references; }
    com::HRESULT GetTypeInfoCount(std::uint32_t *) override { return com::E_NOTIMPL; }
    com::HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo **) override { return com::E_NOTIMPL; }
    com::HRESULT GetIDsOfNames(const com::IID &, com::OLECHAR **, std::uint32_t, com::LCID,
                               com::DISPID *) override
    {
        return com::E_NOTIMPL;
    }
    // Expects OnComm as member 1, called as a method. Inside the call it reads DISPIDs 16 and 15
    // back from the control and records them with the calling thread. That lets a test check what
    // the control reports at the moment the event fires, and on which thread.
    com::HRESULT Invoke(com::DISPID member, const com::IID &, com::LCID, std::uint16_t flags,
                        com::DISPPARAMS *, com::VARIANT *, com::EXCEPINFO *, std::uint32_t *) override
    {
        EXPECT_EQ(member, 1);
        EXPECT_EQ(flags, com::DISPATCH_METHOD);
        com::Variant event;
        com::Variant count;
        com::DISPPARAMS none;
        control_->Invoke(16, com::IID_NULL, 0, com::DISPATCH_PROPERTYGET, &none, &event, nullptr, nullptr);
        control_->Invoke(15, com::IID_NULL, 0, com::DISPATCH_PROPERTYGET, &none, &count, nullptr, nullptr);
        commEvents.push_back(event.iVal);
        outBufferCounts.push_back(count.iVal);
        threads.push_back(std::this_thread::get_id());
        if (onEvent)
            onEvent();
        return com::S_OK;
    }

    // Starts at 1 for the test's own reference.
    std::atomic<com::ULONG> references{1};
    std::vector<std::int16_t> commEvents;
    std::vector<std::int16_t> outBufferCounts;
    std::vector<std::thread::id> threads;
    std::function<void()> onEvent; // runs inside each call, after the recording

private:
    com::IDispatch *control_;
};

// A sink connected to a control's OnComm for as long as the object lives.
class EventConnection
{
public:
    // Looks up the control's event connection point and advises the sink on it. The destructor
    // unadvises with the saved cookie and releases the point, so the connection ends exactly when
    // this object goes out of scope.
    EventConnection(com::IDispatch *control, com::IUnknown *sink)
    {
        com::IConnectionPointContainer *container = nullptr;
        EXPECT_EQ(control->QueryInterface(com::IID_IConnectionPointContainer,
                                          reinterpret_cast<void **>(&container)),
                  com::S_OK);
        EXPECT_EQ(container->FindConnectionPoint(usb::DIID__IUsbCommEvents, &point), com::S_OK);
        container->Release();
        EXPECT_EQ(point->Advise(sink, &cookie), com::S_OK);
    }
    ~EventConnection()
    {
        EXPECT_EQ(point->Unadvise(cookie), com::S_OK);
        point->Release();
    }
    EventConnection(const EventConnection &) = delete;
    EventConnection &operator=(const EventConnection &) = delete;

    com::IConnectionPoint *point = nullptr;
    std::uint32_t cookie = 0;
};

} // namespace zel::test
