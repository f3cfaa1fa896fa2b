// The control object UsbComm: a serial-port-like connection to a USB printer
// behind the dual interface IUsbComm, with the OnComm event.
#pragma once

#include "com/apartment.h"
#include "com/server.h"
#include "connection_point.h"
#include "receive_queue.h"
#include "usb_comm_interface.h"
#include "usb_device_port.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zel::usb {

// The library's count of objects and locks (DllCanUnloadNow).
com::ServerModule &usbModule();

class UsbComm final : public IUsbComm,
                      public com::ISupportErrorInfo,
                      public com::IConnectionPointContainer,
                      public IUsbDevicePortSite
{
public:
    // What the class factory calls.
    static com::HRESULT create(const com::IID &iid, void **object);

    com::HRESULT QueryInterface(const com::IID &iid, void **object) override;
    com::ULONG AddRef() override;
    com::ULONG Release() override;

    com::HRESULT GetTypeInfoCount(std::uint32_t *count) override;
    com::HRESULT GetTypeInfo(std::uint32_t index, com::LCID locale, com::ITypeInfo **info) override;
    com::HRESULT GetIDsOfNames(const com::IID &iid, com::OLECHAR **names, std::uint32_t count,
                               com::LCID locale, com::DISPID *ids) override;
    com::HRESULT Invoke(com::DISPID member, const com::IID &iid, com::LCID locale, std::uint16_t flags,
                        com::DISPPARAMS *parameters, VARIANT *result, com::EXCEPINFO *exception,
                        std::uint32_t *argumentError) override;

    HRESULT get_VersionString(BSTR *pVal) override;
    HRESULT get_PortOpen(VARIANT_BOOL *pVal) override;
    HRESULT put_PortOpen(VARIANT_BOOL newVal) override;
    HRESULT get_InBufferCount(std::int16_t *pVal) override;
    HRESULT put_InBufferCount(std::int16_t newVal) override;
    HRESULT get_InBufferSize(std::int16_t *pVal) override;
    HRESULT put_InBufferSize(std::int16_t newVal) override;
    HRESULT get_InputLen(std::int16_t *pVal) override;
    HRESULT put_InputLen(std::int16_t newVal) override;
    HRESULT get_CommPort(std::int16_t *pVal) override;
    HRESULT put_CommPort(std::int16_t newVal) override;
    HRESULT get_CDTimeout(std::int32_t *pVal) override;
    HRESULT put_CDTimeout(std::int32_t newVal) override;
    HRESULT get_CDHolding(VARIANT_BOOL *pVal) override;
    HRESULT get_OutBufferSize(std::int16_t *pVal) override;
    HRESULT put_OutBufferSize(std::int16_t newVal) override;
    HRESULT get_Input(VARIANT *pVal) override;
    HRESULT put_Output(VARIANT newVal) override;
    HRESULT get_RThreshold(std::int16_t *pVal) override;
    HRESULT put_RThreshold(std::int16_t newVal) override;
    HRESULT get_Settings(BSTR *pVal) override;
    HRESULT put_Settings(BSTR newVal) override;
    HRESULT get_SThreshold(std::int16_t *pVal) override;
    HRESULT put_SThreshold(std::int16_t newVal) override;
    HRESULT put_OutBufferCount(std::int16_t newVal) override;
    HRESULT get_OutBufferCount(std::int16_t *pVal) override;
    HRESULT get_CommEvent(std::int16_t *pVal) override;
    HRESULT put_CommEvent(std::int16_t newVal) override;
    HRESULT get_DSRHolding(VARIANT_BOOL *pVal) override;
    HRESULT get_CTSHolding(VARIANT_BOOL *pVal) override;
    HRESULT get_Handshaking(HandshakeConstants *pVal) override;
    HRESULT put_Handshaking(HandshakeConstants newVal) override;
    HRESULT AboutBox() override;

    com::HRESULT InterfaceSupportsErrorInfo(const com::IID &iid) override;

    com::HRESULT EnumConnectionPoints(com::IEnumConnectionPoints **points) override;
    com::HRESULT FindConnectionPoint(const com::IID &iid, com::IConnectionPoint **point) override;

    com::HRESULT SetDevicePort(std::shared_ptr<UsbDevicePort> port) override;

private:
    friend class com::ReferenceCount; // deletes the object at its last release
    UsbComm();
    ~UsbComm();

    // One reader thread with its own stop request, so that a close made from
    // inside an event the thread delivers need not wait for that thread.
    struct Reader
    {
        std::thread thread;
        std::atomic<std::int32_t> m_KillTheReadThread{0};
        std::atomic<bool> ended{false};
        std::vector<std::uint8_t> buffer;       // what each read fills
        std::shared_ptr<com::Apartment> host; // of the thread that opened the port
    };

    HRESULT openPort();
    HRESULT closePort();
    void stopReadThread();
    void finishRetiredReaders(bool wait);
    void ReadThreadFunction(Reader &reader);
    void Fire_OnComm();
    void fireFromReader();
    void raiseEvent(std::int16_t event);
    void raiseLinesUp();
    void raiseLinesDown();
    void raiseReceiveEvents();

    com::ReferenceCount references_;

    std::atomic<std::int32_t> open_{0};
    std::atomic<std::int16_t> inBufferSize_{1000};
    std::atomic<std::int16_t> inputLen_{0};
    std::atomic<std::int16_t> commPort_{1};
    std::atomic<std::int32_t> cdTimeout_{5000};
    std::atomic<std::int16_t> outBufferSize_{1000};
    std::atomic<std::int16_t> rThreshold_{0};
    std::u16string settings_;
    std::atomic<std::int16_t> sThreshold_{0};
    std::atomic<std::int16_t> outBufferCount_{0};
    std::atomic<std::int16_t> commEvent_{0};
    std::atomic<std::int32_t> handshaking_{comNone};
    std::atomic<std::int32_t> cdFlag_{0};
    std::atomic<std::int32_t> ctsFlag_{0};
    std::atomic<std::int32_t> dsrFlag_{0};
    std::int32_t fireEvents_ = 1;

    ReceiveQueue queue_;
    std::unique_ptr<Reader> reader_;
    std::vector<std::unique_ptr<Reader>> retiredReaders_; // stopped, not yet joined
    std::atomic<int> deliveringFromReader_{0}; // readers waiting in an OnComm call
    std::shared_ptr<UsbDevicePort> port_;

    ConnectionPoint propertyNotify_;
    ConnectionPoint commEvents_;
};

} // namespace zel::usb
