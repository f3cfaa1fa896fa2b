#include "usb_comm.h"

#include "build_interfaces.h"
#include "com/bstr.h"
#include "com/codepage.h"
#include "com/enumerator.h"
#include "com/message_box.h"
#include "error_reporting.h"
#include "event_switch.h"
#include "module_resources.h"
#include "type_library.h"

#include <algorithm>
#include <limits>
#include <new>
#include <system_error>

namespace zel::usb {

using namespace com;

namespace {

VARIANT_BOOL asBool(std::int32_t flag)
{
    return flag ? VARIANT_TRUE : VARIANT_FALSE;
}

// Counts beyond what a 16-bit property can show read as its largest value.
std::int16_t saturated(std::size_t count)
{
    return static_cast<std::int16_t>(std::min<std::size_t>(count, std::numeric_limits<std::int16_t>::max()));
}

template <typename T, typename Stored> HRESULT give(T *out, const Stored &value)
{
    if (!out)
        return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
}

} // namespace

ServerModule &usbModule()
{
    static ServerModule module;
    return module;
}

UsbComm::ModuleUse::ModuleUse()
{
    usbModule().lock();
}

UsbComm::ModuleUse::~ModuleUse()
{
    usbModule().unlock();
}

UsbComm::UsbComm()
    : port_(makeUsbDevicePort()), propertyNotify_(*this, IID_IPropertyNotifySink),
      commEvents_(*this, DIID__IUsbCommEvents)
{
    fireEvents_ = readFireEvents();
}

// Runs once every reader has ended: on the thread of the last release, or on
// the last reader's own thread when that release came from its OnComm call.
UsbComm::~UsbComm()
{
    if (open_) {
        port_->CloseReadPipe();
        port_->CloseWritePipe();
    }
    for (const std::shared_ptr<Reader> &reader : retiredReaders_) {
        if (reader->id == std::this_thread::get_id())
            reader->thread.detach(); // this very thread, about to leave
        else
            reader->thread.join();
    }
}

HRESULT UsbComm::create(const IID &iid, void **object)
{
    UsbComm *control = nullptr;
    try {
        control = new UsbComm;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (const std::system_error &error) { // the port has no stop event
        showMessageBox({"KvUsb - CUsbPort", error.code().message(), MessageIcon::Information, MessageButtons::Ok});
        return E_FAIL;
    }
    const HRESULT answered = control->QueryInterface(iid, object);
    control->Release();
    return answered;
}

HRESULT UsbComm::QueryInterface(const IID &iid, void **object)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IUsbComm)
        return answerQuery(object, static_cast<IUsbComm *>(this));
    if (iid == IID_ISupportErrorInfo)
        return answerQuery(object, static_cast<ISupportErrorInfo *>(this));
    if (iid == IID_IConnectionPointContainer)
        return answerQuery(object, static_cast<IConnectionPointContainer *>(this));
    return answerBuildInterface(*this, iid, object);
}

ULONG UsbComm::AddRef()
{
    return ++references_;
}

ULONG UsbComm::Release()
{
    const ULONG left = --references_;
    if (left == 0 && !destroying_.exchange(true))
        releaseLast();
    return left;
}

// Stops the reader and waits for it, unless this thread is serving one of its
// OnComm calls (a handler that released the last reference): that reader
// deletes the object when it ends, so nothing it still uses goes before.
void UsbComm::releaseLast()
{
    stopReader(false);
    finishRetiredReaders();
    {
        const std::lock_guard lock(readersLock_);
        if (!retiredReaders_.empty()) {
            deleteWhenReadersEnd_ = true;
            return;
        }
    }
    delete this;
}

HRESULT UsbComm::get_VersionString(BSTR *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = bytesToBstr(fileVersionString(&moduleVersionBlock()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT UsbComm::get_PortOpen(VARIANT_BOOL *pVal)
{
    return give(pVal, asBool(open_));
}

HRESULT UsbComm::put_PortOpen(VARIANT_BOOL newVal)
{
    return newVal ? openPort() : closePort();
}

HRESULT UsbComm::openPort()
{
    if (open_)
        return PassErrorInfo(idsPortAlreadyOpen);
    // A reader stopped by an earlier close may still be ending. Handlers run
    // during this wait and during the boxes of the device search, so the
    // reader's start looks again whether the port may still be opened.
    finishRetiredReaders();
    port_->ClearStopEvent();
    if (!port_->OpenWritePipe())
        return S_OK;
    if (!port_->OpenReadPipe()) {
        port_->CloseWritePipe();
        return S_OK;
    }
    const ReaderStart started = startReader();
    if (started == ReaderStart::Started)
        return S_OK;
    if (started == ReaderStart::AlreadyOpen) // by a handler served meanwhile; the pipes are its own
        return PassErrorInfo(idsPortAlreadyOpen);
    if (started == ReaderStart::Failed)
        showMessageBox({"KvUsb - put_PortOpen", "Unable to start read thread.", MessageIcon::Information,
                        MessageButtons::Ok});
    port_->CloseWritePipe();
    port_->CloseReadPipe();
    // Refused: the open came from a handler served during the last release.
    return started == ReaderStart::Refused ? E_UNEXPECTED : S_OK;
}

// Starts the reader and sets the open flag, unless the port was opened
// meanwhile (a live reader is never replaced) or the object is being
// destroyed. A stopped reader still running here is one whose OnComm call
// this thread serves: the new reader waits until it has ended, so one reader
// at a time reads and delivers.
UsbComm::ReaderStart UsbComm::startReader()
{
    try {
        auto reader = std::make_shared<Reader>();
        reader->buffer.assign(readSize + 1, 0);
        const std::lock_guard lock(readersLock_);
        if (open_ || reader_)
            return ReaderStart::AlreadyOpen;
        if (destroying_)
            return ReaderStart::Refused;
        reader->waitsFor = retiredReaders_;
        reader->thread = std::thread([this, reader] {
            ReadThreadFunction(*reader);
            if (endReader(*reader))
                delete this;
        });
        reader->id = reader->thread.get_id();
        reader_ = std::move(reader);
        open_ = 1;
        return ReaderStart::Started;
    } catch (const std::exception &) { // no thread, or no memory for its buffer
        return ReaderStart::Failed;
    }
}

HRESULT UsbComm::closePort()
{
    if (!stopReader(true))
        return PassErrorInfo(idsDeviceNotOpen);
    finishRetiredReaders();
    // An open made while this close waited owns the pipes now.
    if (!open_) {
        port_->CloseReadPipe();
        port_->CloseWritePipe();
    }
    return S_OK;
}

// Stops the running reader: its stop request, and the port's stop event that
// ends the read it waits in. A close clears the open flag in the same step,
// so that no open made meanwhile on another thread sees the port closed with
// the old reader still in place; false when the port was not open.
bool UsbComm::stopReader(bool closing)
{
    {
        const std::lock_guard lock(readersLock_);
        if (closing && !open_)
            return false;
        if (closing)
            open_ = 0;
        if (!reader_)
            return true;
        reader_->m_KillTheReadThread = 1;
        retiredReaders_.push_back(std::move(reader_));
        port_->SetStopEvent();
    }
    readerEnded_.notify_all(); // a reader still waiting for its predecessors looks again
    debugTrace("m_KillTheReadThread = TRUE");
    return true;
}

// Waits until every stopped reader has ended, except those whose OnComm call
// this thread is serving, and joins those that have. A thread in an
// apartment runs its calls meanwhile, so that a reader's OnComm call to it
// is served.
void UsbComm::finishRetiredReaders()
{
    const auto othersEnded = [this] {
        return std::all_of(
            retiredReaders_.begin(), retiredReaders_.end(),
            [](const std::shared_ptr<Reader> &r) { return r->ended || servesCallFrom(r->id); });
    };
    const std::shared_ptr<Apartment> apartment = currentApartment();
    std::unique_lock lock(readersLock_);
    if (apartment) {
        waitingApartments_.push_back(apartment);
        lock.unlock();
        const auto done = [&] {
            const std::lock_guard look(readersLock_);
            return othersEnded();
        };
        while (!apartment->pumpUntil(done, std::chrono::hours(1))) {
        }
        lock.lock();
        waitingApartments_.erase(std::find(waitingApartments_.begin(), waitingApartments_.end(), apartment));
    } else {
        readerEnded_.wait(lock, othersEnded);
    }
    std::vector<std::shared_ptr<Reader>> ended;
    std::erase_if(retiredReaders_, [&](const std::shared_ptr<Reader> &reader) {
        if (!reader->ended)
            return false;
        ended.push_back(reader);
        return true;
    });
    lock.unlock();
    for (const std::shared_ptr<Reader> &reader : ended)
        reader->thread.join();
}

// What a reader does last: tells the waiting threads it has ended. True when
// the object is to be deleted now, by this reader.
bool UsbComm::endReader(Reader &reader)
{
    std::vector<std::shared_ptr<Apartment>> waiting;
    bool deleteNow = false;
    {
        const std::lock_guard lock(readersLock_);
        reader.ended = true;
        waiting = waitingApartments_;
        deleteNow =
            deleteWhenReadersEnd_ && std::all_of(retiredReaders_.begin(), retiredReaders_.end(),
                                                 [](const std::shared_ptr<Reader> &r) { return r->ended; });
        readerEnded_.notify_all();
    }
    for (const std::shared_ptr<Apartment> &apartment : waiting)
        apartment->post([] {}); // its pump looks again
    return deleteNow;
}

HRESULT UsbComm::get_InBufferCount(std::int16_t *pVal)
{
    return give(pVal, saturated(queue_.size()));
}

HRESULT UsbComm::put_InBufferCount(std::int16_t newVal)
{
    if (newVal == 0)
        queue_.clear();
    return S_OK;
}

HRESULT UsbComm::get_InBufferSize(std::int16_t *pVal)
{
    return give(pVal, inBufferSize_.load());
}

HRESULT UsbComm::put_InBufferSize(std::int16_t newVal)
{
    if (newVal > 10)
        inBufferSize_ = newVal;
    return S_OK;
}

HRESULT UsbComm::get_InputLen(std::int16_t *pVal)
{
    return give(pVal, inputLen_.load());
}

HRESULT UsbComm::put_InputLen(std::int16_t newVal)
{
    inputLen_ = newVal;
    return S_OK;
}

HRESULT UsbComm::get_CommPort(std::int16_t *pVal)
{
    return give(pVal, commPort_.load());
}

HRESULT UsbComm::put_CommPort(std::int16_t newVal)
{
    commPort_ = newVal;
    return S_OK;
}

HRESULT UsbComm::get_CDTimeout(std::int32_t *pVal)
{
    return give(pVal, cdTimeout_.load());
}

HRESULT UsbComm::put_CDTimeout(std::int32_t newVal)
{
    cdTimeout_ = newVal;
    return S_OK;
}

HRESULT UsbComm::get_CDHolding(VARIANT_BOOL *pVal)
{
    return give(pVal, asBool(cdFlag_));
}

HRESULT UsbComm::get_OutBufferSize(std::int16_t *pVal)
{
    return give(pVal, outBufferSize_.load());
}

HRESULT UsbComm::put_OutBufferSize(std::int16_t newVal)
{
    outBufferSize_ = newVal;
    return S_OK;
}

HRESULT UsbComm::get_Input(VARIANT *pVal)
{
    if (!open_)
        return PassErrorInfo(idsPortNotOpen);
    if (!pVal)
        return E_POINTER;
    const std::int16_t wanted = inputLen_;
    std::string bytes;
    try {
        if (wanted > 0)
            bytes = queue_.takeExactly(static_cast<std::size_t>(wanted));
        else if (wanted == 0)
            bytes = queue_.takeAll();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    BSTR text = bytesToBstr(bytes);
    if (!text)
        return E_OUTOFMEMORY;
    pVal->vt = VT_BSTR;
    pVal->bstrVal = text;
    return S_OK;
}

HRESULT UsbComm::put_Output(VARIANT newVal)
{
    if (!open_)
        return PassErrorInfo(idsPortNotOpen);
    if (newVal.vt != VT_BSTR)
        return S_OK;
    std::string bytes;
    try {
        bytes = bstrToBytes(newVal.bstrVal);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    if (!port_->OpenWritePipe()) {
        commEvent_ = comEventBreak;
        Fire_OnComm();
        return S_OK;
    }
    // The count is kept whole, so that an Output made inside this call's
    // break event takes off exactly what it added, and shown 16-bit.
    outputPending_ += bytes.size();
    const std::int16_t threshold = sThreshold_;
    const bool sendEventArmed = threshold != 0 && saturated(outputPending_) >= threshold;
    if (port_->Write(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size())) {
        outputPending_ -= bytes.size();
        if (sendEventArmed && saturated(outputPending_) < threshold) {
            commEvent_ = comEvSend;
            Fire_OnComm();
        }
    } else {
        commEvent_ = comEventBreak;
        Fire_OnComm(); // the handler still sees the count of this write
        outputPending_ -= bytes.size();
    }
    return S_OK;
}

HRESULT UsbComm::get_RThreshold(std::int16_t *pVal)
{
    return give(pVal, rThreshold_.load());
}

HRESULT UsbComm::put_RThreshold(std::int16_t newVal)
{
    rThreshold_ = newVal;
    return S_OK;
}

HRESULT UsbComm::get_Settings(BSTR *pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = allocString(settings_);
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT UsbComm::put_Settings(BSTR newVal)
{
    try {
        settings_ = view(newVal);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT UsbComm::get_SThreshold(std::int16_t *pVal)
{
    return give(pVal, sThreshold_.load());
}

HRESULT UsbComm::put_SThreshold(std::int16_t newVal)
{
    sThreshold_ = newVal;
    return S_OK;
}

HRESULT UsbComm::put_OutBufferCount(std::int16_t)
{
    return S_OK;
}

HRESULT UsbComm::get_OutBufferCount(std::int16_t *pVal)
{
    return give(pVal, saturated(outputPending_));
}

HRESULT UsbComm::get_CommEvent(std::int16_t *pVal)
{
    return give(pVal, commEvent_.load());
}

HRESULT UsbComm::put_CommEvent(std::int16_t newVal)
{
    commEvent_ = newVal;
    return S_OK;
}

HRESULT UsbComm::get_DSRHolding(VARIANT_BOOL *pVal)
{
    return give(pVal, asBool(dsrFlag_));
}

HRESULT UsbComm::get_CTSHolding(VARIANT_BOOL *pVal)
{
    return give(pVal, asBool(ctsFlag_));
}

HRESULT UsbComm::get_Handshaking(HandshakeConstants *pVal)
{
    return give(pVal, handshaking_.load());
}

HRESULT UsbComm::put_Handshaking(HandshakeConstants newVal)
{
    handshaking_ = newVal;
    return S_OK;
}

HRESULT UsbComm::AboutBox()
{
    Bstr version;
    static_cast<IUsbComm *>(this)->get_VersionString(version.out());
    const std::string text = "Zel USB Control.\n"
                             "Copyright (C) Zel. All rights reserved.\n"
                             "For support, contact Zel technical support.\n"
                             "Version: " +
                             textToUtf8(version.view());
    showMessageBox({"About Zel USB Control...", text, MessageIcon::Information, MessageButtons::Ok});
    return S_OK;
}

HRESULT UsbComm::InterfaceSupportsErrorInfo(const IID &iid)
{
    return iid == IID_IUsbComm ? S_OK : S_FALSE;
}

HRESULT UsbComm::EnumConnectionPoints(IEnumConnectionPoints **points)
{
    if (!points)
        return E_POINTER;
    *points = nullptr;
    ConnectionPointEnumerator *enumerator = nullptr;
    try {
        enumerator = new ConnectionPointEnumerator({&propertyNotify_, &commEvents_});
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    propertyNotify_.AddRef();
    commEvents_.AddRef();
    *points = enumerator;
    return S_OK;
}

HRESULT UsbComm::FindConnectionPoint(const IID &iid, IConnectionPoint **point)
{
    if (!point)
        return E_POINTER;
    *point = iid == DIID__IUsbCommEvents      ? &commEvents_
             : iid == IID_IPropertyNotifySink ? &propertyNotify_
                                              : nullptr;
    if (!*point)
        return CONNECT_E_NOCONNECTION;
    (*point)->AddRef();
    return S_OK;
}

bool UsbComm::replaceDevicePort(std::shared_ptr<UsbDevicePort> port)
{
    const std::lock_guard lock(readersLock_);
    if (!port || open_ || reader_ || !retiredReaders_.empty())
        return false;
    port_ = std::move(port);
    return true;
}

void UsbComm::Fire_OnComm()
{
    if (fireEvents_)
        commEvents_.raise(DISPID_OnComm);
}

} // namespace zel::usb
