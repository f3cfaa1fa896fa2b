/*
 * Drives the USB port control late-bound through IDispatch::Invoke. Each property read goes
 * through get() and each write through put(), and both turn a failed call into a CommError with
 * throwCallFailure. When creation failed, dispatch_ is null: reads give false, 0 or empty bytes,
 * writes do nothing, and unavailable() builds the reason from the stored creation result. A
 * registry read failure at creation also makes the constructor read the classes hive itself, so
 * that reason can name the malformed file and line.
 */
#include "usb_dispatch_control.h"

#include "com/bstr.h"
#include "com/codepage.h"
#include "com/creation.h"
#include "com/error_info.h"
#include "link_error.h"
#include "registry/registry.h"
#include "type_library.h"
#include "usb_registration.h"

#include <QCoreApplication>
#include <cstdio>

namespace zel {

using namespace com;

namespace {

// The DISPIDs of the control's members that the link uses.
enum : DISPID {
    dispidPortOpen = 2,
    dispidInBufferCount = 3,
    dispidInBufferSize = 4,
    dispidInputLen = 5,
    dispidInput = 10,
    dispidOutput = 11,
    dispidRThreshold = 12,
    dispidOutBufferCount = 15,
};

// A failed call as the link's error: the control's own errors carry their
// error number (8005, 8012, 8018) and description; any other failure its code.
[[noreturn]] void throwCallFailure(HRESULT result, const EXCEPINFO &exception)
{
    // With DISP_E_EXCEPTION the real code is in the EXCEPINFO's scode; for any other failure it is
    // the result of Invoke itself.
    const HRESULT failure = result == DISP_E_EXCEPTION ? exception.scode : result;
    const auto bits = static_cast<std::uint32_t>(failure);
    // A code of the form 0x8004xxxx is the control's own error and is reported by its low 16 bits;
    // for example 0x80041F45 becomes error number 8005.
    const bool controlError = (bits & 0xFFFF0000u) == 0x80040000u;
    std::string description = textToUtf8(view(exception.bstrDescription));
    if (description.empty()) {
        char text[48];
        std::snprintf(text, sizeof text, "USB control call failed (0x%08X)", bits);
        description = text;
    }
    throw CommError(controlError ? static_cast<std::int32_t>(bits & 0xFFFFu) : failure, description);
}

// Frees what the control left in an EXCEPINFO.
struct ExceptionHolder
{
    EXCEPINFO info;
    ~ExceptionHolder()
    {
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
};

// Reads a property with no arguments; on failure it throws, and the holder frees the exception
// strings on both paths.
Variant get(IDispatch *dispatch, DISPID id)
{
    Variant value;
    ExceptionHolder exception;
    DISPPARAMS none;
    const HRESULT result = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                            &value, &exception.info, nullptr);
    if (FAILED(result))
        throwCallFailure(result, exception.info);
    return value;
}

// A property put must pass its value as the one named argument DISPID_PROPERTYPUT, so the
// DISPPARAMS holds one argument that is also the one named argument.
void put(IDispatch *dispatch, DISPID id, VARIANT value)
{
    ExceptionHolder exception;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{&value, &named, 1, 1};
    const HRESULT result = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                            &parameters, nullptr, &exception.info, nullptr);
    if (FAILED(result))
        throwCallFailure(result, exception.info);
}

// The runtime says only that the registry could not be read. When a line
// of the classes hive cannot be parsed, reading that hive here names the
// file and the line, for the advice to mend them; else `why` stays as it is.
void findMalformedClassesLine(LinkUnavailable &why)
{
    try {
        // Only the line number of a RegistryError is wanted; a successful read, or an error with
        // no line, leaves `why` as it was.
        registry::Registry::forCurrentUser().read(registry::Root::ClassesRoot);
    } catch (const registry::RegistryError &error) {
        if (error.line() > 0) {
            why.malformedHive = error.file().string();
            why.malformedLine = error.line();
        }
    }
}

} // namespace

// Even a failed creation returns an object, with a null dispatch, the failing HRESULT and the
// description from takeErrorDescription, so callers see a port that never opens instead of an
// exception.
std::unique_ptr<UsbDispatchControl> UsbDispatchControl::createByClassId()
{
    IDispatch *dispatch = nullptr;
    const HRESULT result =
        CoCreateInstance(usb::CLSID_UsbComm, nullptr, IID_IDispatch, reinterpret_cast<void **>(&dispatch));
    return std::unique_ptr<UsbDispatchControl>(
        new UsbDispatchControl(SUCCEEDED(result) ? dispatch : nullptr, result,
                               SUCCEEDED(result) ? std::string() : takeErrorDescription()));
}

UsbDispatchControl::UsbDispatchControl(IDispatch *dispatch, std::int32_t creationResult,
                                       std::string creationDetail)
    : dispatch_(dispatch), creationResult_(creationResult), creationDetail_(std::move(creationDetail))
{
    // The hive is read once, here, so the const unavailable() can copy the result without touching
    // the registry again.
    if (creationResult_ == REGDB_E_READREGDB)
        findMalformedClassesLine(malformedClasses_);
}

std::optional<LinkUnavailable> UsbDispatchControl::unavailable() const
{
    if (dispatch_)
        return std::nullopt;
    LinkUnavailable why;
    // For example, REGDB_E_CLASSNOTREG together with a detail gives "it is not registered
    // (detail)".
    switch (creationResult_) {
    case REGDB_E_CLASSNOTREG:
        why.reason = "it is not registered";
        break;
    case CO_E_DLLNOTFOUND:
        why.reason = "its library could not be loaded";
        break;
    case CO_E_BADPATH:
        why.reason = "its library is not registered by its absolute path";
        break;
    case CO_E_ERRORINDLL:
        why.reason = "its library is not a component server";
        break;
    case REGDB_E_READREGDB:
        why.reason = "the registry could not be read";
        why.registryUnreadable = true;
        why.malformedHive = malformedClasses_.malformedHive;
        why.malformedLine = malformedClasses_.malformedLine;
        break;
    default:
        char text[32];
        // An unlisted code is shown in hex, for example "error 0x80070005".
        std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(creationResult_));
        why.reason = text;
    }
    if (!creationDetail_.empty())
        why.reason += " (" + creationDetail_ + ")";
    // The registration command is added to every reason, so the failure box can tell the operator
    // what to run.
    why.registration = usbRegistrationCommand(QCoreApplication::applicationDirPath().toStdString());
    return why;
}

// Releases the one reference that CoCreateInstance handed over.
UsbDispatchControl::~UsbDispatchControl()
{
    if (dispatch_)
        dispatch_->Release();
}

std::int16_t UsbDispatchControl::getShort(std::int32_t id)
{
    if (!dispatch_)
        return 0;
    // With no control every read gives 0.
    Variant value = get(dispatch_, id);
    Variant number;
    // The control may return any numeric or boolean variant; converting it to VT_I2 makes the type
    // uniform. A true VT_BOOL becomes -1, which PortOpen reads as open.
    const HRESULT converted = VariantChangeType(&number, &value, 0, VT_I2);
    if (FAILED(converted))
        throwCallFailure(converted, EXCEPINFO{});
    return number.iVal;
}

void UsbDispatchControl::putShort(std::int32_t id, std::int16_t value)
{
    if (dispatch_)
        put(dispatch_, id, Variant::ofShort(value));
}

bool UsbDispatchControl::PortOpen()
{
    return getShort(dispidPortOpen) != 0;
}

void UsbDispatchControl::setPortOpen(bool open)
{
    // PortOpen is written as a VT_BOOL and not as a short.
    if (dispatch_)
        put(dispatch_, dispidPortOpen, Variant::ofBool(open));
}

std::int16_t UsbDispatchControl::InBufferCount()
{
    return getShort(dispidInBufferCount);
}

void UsbDispatchControl::setInBufferCount(std::int16_t count)
{
    putShort(dispidInBufferCount, count);
}

void UsbDispatchControl::setInBufferSize(std::int16_t size)
{
    putShort(dispidInBufferSize, size);
}

void UsbDispatchControl::setInputLen(std::int16_t length)
{
    putShort(dispidInputLen, length);
}

Bytes UsbDispatchControl::Input()
{
    if (!dispatch_)
        return {};
    Variant value = get(dispatch_, dispidInput);
    // A result that is not a BSTR, such as an empty variant, counts as no data.
    return value.vt == VT_BSTR ? bstrToBytes(value.bstrVal) : Bytes();
}

void UsbDispatchControl::Output(const Bytes &data)
{
    if (!dispatch_)
        return;
    // A string by value: the control writes nothing for any other kind of value.
    Variant text;
    text.vt = VT_BSTR;
    text.bstrVal = bytesToBstr(data);
    // A null BSTR for non-empty data means the allocation failed; empty data may give a null BSTR
    // without any error.
    if (!text.bstrVal && !data.empty())
        throw LinkError("out of memory for the USB output");
    put(dispatch_, dispidOutput, text);
}

void UsbDispatchControl::setRThreshold(std::int16_t threshold)
{
    putShort(dispidRThreshold, threshold);
}

std::int16_t UsbDispatchControl::OutBufferCount()
{
    return getShort(dispidOutBufferCount);
}

void UsbDispatchControl::setOutBufferCount(std::int16_t count)
{
    putShort(dispidOutBufferCount, count);
}

} // namespace zel
