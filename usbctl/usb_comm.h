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
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zel::usb {

// The library's count of objects and locks (DllCanUnloadNow).
com::ServerModule &usbModule();

class UsbComm final : public IUsbComm, public com::ISupportErrorInfo, public com::IConnectionPointContainer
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

    // Puts another device port in, while the port is closed and no reader
    // runs; false otherwise. Not part of any interface: only a build of the
    // control that adds an interface for it reaches it.
    bool replaceDevicePort(std::shared_ptr<UsbDevicePort> port);

private:
    UsbComm();
    ~UsbComm();

    static constexpr std::size_t readSize = 4096; // what each read asks for

    // Counts the object in the module from its first member's construction
    // to its last member's destruction.
    struct ModuleUse
    {
        ModuleUse();
        ~ModuleUse();
        ModuleUse(const ModuleUse &) = delete;
        ModuleUse &operator=(const ModuleUse &) = delete;
    };

    // One reader thread with its own stop request.
    struct Reader
    {
        std::thread thread;
        std::thread::id id; // set with the thread, under readersLock_
        std::atomic<std::int32_t> m_KillTheReadThread{0};
        bool ended = false;                            // under readersLock_
        std::vector<std::shared_ptr<Reader>> waitsFor; // stopped readers that still delivered at its start
        std::vector<std::uint8_t> buffer;              // what each read fills
    };

    // What came of starting a reader.
    enum class ReaderStart { Started, AlreadyOpen, Refused, Failed };

    void releaseLast();
    HRESULT openPort();
    HRESULT closePort();
    ReaderStart startReader();
    bool stopReader(bool closing);
    void finishRetiredReaders();
    bool endReader(Reader &reader);
    void waitForPredecessors(Reader &reader);
    void ReadThreadFunction(Reader &reader);
    void Fire_OnComm();
    bool raiseEvent(Reader &reader, std::int16_t event);
    bool changeLine(Reader &reader, std::atomic<std::int32_t> &flag, std::int32_t value, std::int16_t event);
    void raiseLinesUp(Reader &reader);
    void raiseLinesDown(Reader &reader);
    void raiseReceiveEvents(Reader &reader);
    void pause(Reader &reader, std::chrono::milliseconds duration);

    ModuleUse moduleUse_;
    std::atomic<com::ULONG> references_{1};
    // Set by the release that took the count to zero. References taken and
    // dropped while the object is destroyed (by a handler served meanwhile)
    // end nothing, and no reader starts any more.
    std::atomic<bool> destroying_{false};

    std::atomic<std::int32_t> open_{0};
    std::atomic<std::int16_t> inBufferSize_{1000};
    std::atomic<std::int16_t> inputLen_{0};
    std::atomic<std::int16_t> commPort_{1};
    std::atomic<std::int32_t> cdTimeout_{5000};
    std::atomic<std::int16_t> outBufferSize_{1000};
    std::atomic<std::int16_t> rThreshold_{0};
    std::u16string settings_;
    std::atomic<std::int16_t> sThreshold_{0};
    std::atomic<std::size_t> outputPending_{0}; // characters of the Output calls in progress
    std::atomic<std::int16_t> commEvent_{0};
    std::atomic<std::int32_t> handshaking_{comNone};
    std::atomic<std::int32_t> cdFlag_{0};
    std::atomic<std::int32_t> ctsFlag_{0};
    std::atomic<std::int32_t> dsrFlag_{0};
    std::int32_t fireEvents_ = 1;

    ReceiveQueue queue_;
    std::shared_ptr<UsbDevicePort> port_;

    // The running reader, and the stopped ones not yet joined. A stopped
    // reader whose OnComm call the stopping thread is serving cannot be
    // waited for there; it ends by itself once that call returns. The open
    // flag and the running reader change together under readersLock_, and a
    // reader's stop sets the port's stop event under it too.
    std::mutex readersLock_;
    std::condition_variable readerEnded_;
    std::shared_ptr<Reader> reader_;
    std::vector<std::shared_ptr<Reader>> retiredReaders_;
    std::vector<std::shared_ptr<com::Apartment>> waitingApartments_; // pumping until readers end
    bool deleteWhenReadersEnd_ = false; // the last release came while a reader still delivered

    ConnectionPoint propertyNotify_;
    ConnectionPoint commEvents_;
};

} // namespace zel::usb
