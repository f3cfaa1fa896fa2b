// The tests' build of the control: its QueryInterface also answers the device
// port site, as a small object of its own that holds the control.
#include "device_port_site.h"

#include "build_interfaces.h"
#include "com/object.h"
#include "usb_comm.h"

#include <new>

namespace zel::test {

namespace {

class DevicePortSite final : public IUsbDevicePortSite
{
public:
    explicit DevicePortSite(usb::UsbComm &control) : control_(control) { control_.AddRef(); }
    ~DevicePortSite() { control_.Release(); }
    DevicePortSite(const DevicePortSite &) = delete;
    DevicePortSite &operator=(const DevicePortSite &) = delete;

    com::HRESULT QueryInterface(const com::IID &iid, void **object) override
    {
        if (iid == IID_IUsbDevicePortSite)
            return com::answerQuery(object, this);
        return control_.QueryInterface(iid, object);
    }
    com::ULONG AddRef() override { return references_.add(); }
    com::ULONG Release() override { return references_.release(this); }
    com::HRESULT SetDevicePort(std::shared_ptr<usb::UsbDevicePort> port) override
    {
        if (!port)
            return com::E_POINTER;
        return control_.replaceDevicePort(std::move(port)) ? com::S_OK : com::E_UNEXPECTED;
    }

private:
    com::ReferenceCount references_;
    usb::UsbComm &control_;
};

} // namespace
} // namespace zel::test

namespace zel::usb {

com::HRESULT answerBuildInterface(UsbComm &control, const com::IID &iid, void **object)
{
    if (!object)
        return com::E_POINTER;
    *object = nullptr;
    if (iid != test::IID_IUsbDevicePortSite)
        return com::E_NOINTERFACE;
    auto *site = new (std::nothrow) test::DevicePortSite(control);
    if (!site)
        return com::E_OUTOFMEMORY;
    *object = static_cast<test::IUsbDevicePortSite *>(site); // its first reference
    return com::S_OK;
}

} // namespace zel::usb
