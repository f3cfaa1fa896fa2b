#include "usb_comm.h"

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

constexpr std::size_t readSize = 4096;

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

UsbComm::UsbComm()
    : port_(makeUsbDevicePort()), propertyNotify_(*this, IID_IPropertyNotifySink),
      commEvents_(*this, DIID__IUsbCommEvents)
{
    usbModule().lock();
    fireEvents_ = readFireEvents();
}

UsbComm::~UsbComm()
{
    usbModule().unlock();
    if (reader_) {
        stopReadThread();
        port_->CloseReadPipe();
        port_->CloseWritePipe();
    }
    finishRetiredReaders(true);
}

HRESULT UsbComm::create(const IID &iid, void **object)
{
    UsbComm *control = nullptr;
    try {
        control = new UsbComm;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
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
    return answerQuery(object,
                       iid == IID_IUsbDevicePortSite ? static_cast<IUsbDevicePortSite *>(this) : nullptr);
}

ULONG UsbComm::AddRef()
{
    return references_.add();
}

ULONG UsbComm::Release()
{
    return references_.release(this);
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
    port_->ClearStopEvent();
    if (!port_->OpenWritePipe())
        return S_OK;
    if (!port_->OpenReadPipe()) {
        port_->CloseWritePipe();
        return S_OK;
    }
    finishRetiredReaders(false);
    try {
        auto reader = std::make_unique<Reader>();
        reader->buffer.assign(readSize + 1, 0);
        reader->host = currentApartment();
        Reader &started = *reader;
        reader->thread = std::thread([this, &started] { ReadThreadFunction(started); });
        reader_ = std::move(reader);
    } catch (const std::exception &) { // no thread, or no memory for its buffer
        showMessageBox({"KvUsb - put_PortOpen", "Unable to start read thread.", MessageIcon::Information,
                        MessageButtons::Ok});
        port_->CloseWritePipe();
        port_->CloseReadPipe();
        return S_OK;
    }
    open_ = 1;
    return S_OK;
}

HRESULT UsbComm::closePort()
{
    if (!open_)
        return PassErrorInfo(idsDeviceNotOpen);
    if (reader_)
        stopReadThread();
    port_->CloseReadPipe();
    port_->CloseWritePipe();
    open_ = 0;
    return S_OK;
}

void UsbComm::stopReadThread()
{
    reader_->m_KillTheReadThread = 1;
    port_->SetStopEvent();
    debugTrace("m_KillTheReadThread = TRUE");
    // A reader that waits for an OnComm handler of this thread, or a close made
    // on the reader's own thread, cannot be waited for here: it ends by itself
    // once the handler returns, without touching the pipes again.
    const bool waitingForUs = deliveringFromReader_ > 0 || reader_->thread.get_id() == std::this_thread::get_id();
    retiredReaders_.push_back(std::move(reader_));
    if (!waitingForUs)
        finishRetiredReaders(true);
}

// Joins the stopped readers that have ended; with wait, first waits for all
// of them, running this thread's apartment meanwhile so that an OnComm call
// they are making to it is served.
void UsbComm::finishRetiredReaders(bool wait)
{
    const auto allEnded = [this] {
        return std::all_of(retiredReaders_.begin(), retiredReaders_.end(),
                           [](const std::unique_ptr<Reader> &reader) { return reader->ended.load(); });
    };
    if (wait) {
        if (const std::shared_ptr<Apartment> apartment = currentApartment())
            while (!apartment->pumpUntil(allEnded, std::chrono::hours(1))) {
            }
    }
    for (auto reader = retiredReaders_.begin(); reader != retiredReaders_.end();) {
        if (wait || (*reader)->ended) {
            if ((*reader)->thread.get_id() == std::this_thread::get_id()) {
                (*reader)->thread.detach();
                (*reader).release(); // the thread still runs on it
            } else {
                (*reader)->thread.join();
            }
            reader = retiredReaders_.erase(reader);
        } else {
            ++reader;
        }
    }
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
    const std::int16_t count = saturated(bytes.size());
    outBufferCount_ = saturated(static_cast<std::size_t>(outBufferCount_) + bytes.size());
    const std::int16_t threshold = sThreshold_;
    const bool sendEventArmed = threshold != 0 && outBufferCount_ >= threshold;
    if (port_->Write(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size())) {
        outBufferCount_ -= count;
        if (sendEventArmed && outBufferCount_ < threshold) {
            commEvent_ = comEvSend;
            Fire_OnComm();
        }
    } else {
        commEvent_ = comEventBreak;
        Fire_OnComm(); // the handler still sees the count of this write
        outBufferCount_ -= count;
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
    return give(pVal, outBufferCount_.load());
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

HRESULT UsbComm::SetDevicePort(std::shared_ptr<UsbDevicePort> port)
{
    if (!port)
        return E_POINTER;
    if (open_ || reader_)
        return E_UNEXPECTED;
    port_ = std::move(port);
    return S_OK;
}

void UsbComm::Fire_OnComm()
{
    if (fireEvents_)
        commEvents_.raise(DISPID_OnComm);
}

} // namespace zel::usb
