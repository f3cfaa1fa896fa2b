#include "type_library.h"

#include "com/bstr.h"

#include <array>

namespace zel::usb {

using namespace com;

const GUID LIBID_KVUSBLib = guid("{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}");
const IID IID_IUsbComm = guid("{BE8F8F0C-7214-11D6-A9FB-00D0B7A01BA4}");
const CLSID CLSID_UsbComm = guid("{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}");
const IID DIID__IUsbCommEvents = guid("{BE8F8F0E-7214-11D6-A9FB-00D0B7A01BA4}");
const GUID GUID_HandshakeConstants = guid("{312392E7-6477-4A49-B6C2-E974CEC7AF9F}");
const GUID GUID_ErrorConstants = guid("{33A528EF-84D2-4A56-9356-1D3FE786B0A2}");

namespace {

// How each interface type travels in a VARIANT.
template <typename T> struct Carried;
template <> struct Carried<std::int16_t>
{
    static constexpr VARTYPE type = VT_I2;
    static void store(VARIANT *v, std::int16_t x) { v->iVal = x; }
    static std::int16_t load(const VARIANT &v) { return v.iVal; }
};
template <> struct Carried<std::int32_t>
{
    static constexpr VARTYPE type = VT_I4;
    static void store(VARIANT *v, std::int32_t x) { v->lVal = x; }
    static std::int32_t load(const VARIANT &v) { return v.lVal; }
};
template <> struct Carried<HandshakeConstants>
{
    static constexpr VARTYPE type = VT_I4;
    static void store(VARIANT *v, HandshakeConstants x) { v->lVal = x; }
    static HandshakeConstants load(const VARIANT &v) { return static_cast<HandshakeConstants>(v.lVal); }
};
template <> struct Carried<BSTR>
{
    static constexpr VARTYPE type = VT_BSTR;
    static void store(VARIANT *v, BSTR x) { v->bstrVal = x; }
    static BSTR load(const VARIANT &v) { return v.bstrVal; }
};

// VARIANT_BOOL is a 16-bit number like short, so it gets its own adapters.
template <HRESULT (IUsbComm::*Get)(VARIANT_BOOL *)> HRESULT getBool(IUsbComm &control, VARIANT *result)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    const HRESULT answered = (control.*Get)(&value);
    if (SUCCEEDED(answered)) {
        result->vt = VT_BOOL;
        result->boolVal = value;
    }
    return answered;
}

template <HRESULT (IUsbComm::*Put)(VARIANT_BOOL)> HRESULT putBool(IUsbComm &control, const VARIANT &value)
{
    Variant converted;
    const HRESULT coerced = VariantChangeType(&converted, &value, 0, VT_BOOL);
    return FAILED(coerced) ? coerced : (control.*Put)(converted.boolVal);
}

template <typename T, HRESULT (IUsbComm::*Get)(T *)> HRESULT get(IUsbComm &control, VARIANT *result)
{
    T value{};
    const HRESULT answered = (control.*Get)(&value);
    if (SUCCEEDED(answered)) {
        result->vt = Carried<T>::type;
        Carried<T>::store(result, value);
    }
    return answered;
}

template <typename T, HRESULT (IUsbComm::*Put)(T)> HRESULT put(IUsbComm &control, const VARIANT &value)
{
    Variant converted;
    const HRESULT coerced = VariantChangeType(&converted, &value, 0, Carried<T>::type);
    return FAILED(coerced) ? coerced : (control.*Put)(Carried<T>::load(converted));
}

HRESULT getInput(IUsbComm &control, VARIANT *result)
{
    return control.get_Input(result);
}

// Output takes the VARIANT as the caller made it: only a string by value is written.
HRESULT putOutput(IUsbComm &control, const VARIANT &value)
{
    return control.put_Output(value);
}

HRESULT aboutBox(IUsbComm &control)
{
    return control.AboutBox();
}

using S = std::int16_t;
using L = std::int32_t;
using C = IUsbComm;

const std::array<MemberInfo, 20> members = {{
    {1, u"VersionString", VT_BSTR, "Get DLL version string.", false, get<BSTR, &C::get_VersionString>,
     nullptr, nullptr},
    {2, u"PortOpen", VT_BOOL, "Sets/returns the state of the communications port (open or closed).", false,
     getBool<&C::get_PortOpen>, putBool<&C::put_PortOpen>, nullptr},
    {3, u"InBufferCount", VT_I2, "Returns/clears the number of characters waiting in the receive buffer.",
     false, get<S, &C::get_InBufferCount>, put<S, &C::put_InBufferCount>, nullptr},
    {4, u"InBufferSize", VT_I2, "Sets/returns the size of the receive buffer in bytes.", false,
     get<S, &C::get_InBufferSize>, put<S, &C::put_InBufferSize>, nullptr},
    {5, u"InputLen", VT_I2,
     "Sets/returns the number of characters the Input property reads from the receive buffer.", false,
     get<S, &C::get_InputLen>, put<S, &C::put_InputLen>, nullptr},
    {6, u"CommPort", VT_I2, "NOT USED - Returns/sets the communications port number.", false,
     get<S, &C::get_CommPort>, put<S, &C::put_CommPort>, nullptr},
    {7, u"CDTimeout", VT_I4,
     "Returns/sets the maximum amount of time the control waits for the Carrier Detect signal.", false,
     get<L, &C::get_CDTimeout>, put<L, &C::put_CDTimeout>, nullptr},
    {8, u"CDHolding", VT_BOOL, "Determines whether the carrier is present.", false,
     getBool<&C::get_CDHolding>, nullptr, nullptr},
    {9, u"OutBufferSize", VT_I2, "Returns/sets the size of the transmit buffer in characters.", false,
     get<S, &C::get_OutBufferSize>, put<S, &C::put_OutBufferSize>, nullptr},
    {10, u"Input", VT_VARIANT, "Returns and removes a string of characters from the receive buffer.", false,
     getInput, nullptr, nullptr},
    {11, u"Output", VT_VARIANT, "Writes a string of characters to the transmit buffer.", false, nullptr,
     putOutput, nullptr},
    {12, u"RThreshold", VT_I2, "Returns/sets the number of characters to receive.", false,
     get<S, &C::get_RThreshold>, put<S, &C::put_RThreshold>, nullptr},
    {13, u"Settings", VT_BSTR,
     "NOT USED - Returns/sets the baud rate, parity, data bit, and stop bit parameters.", false,
     get<BSTR, &C::get_Settings>, put<BSTR, &C::put_Settings>, nullptr},
    {14, u"SThreshold", VT_I2,
     "Returns/sets the minimum number of characters allowable in the transmit buffer.", false,
     get<S, &C::get_SThreshold>, put<S, &C::put_SThreshold>, nullptr},
    {15, u"OutBufferCount", VT_I2, "Returns the number of characters waiting in the transmit buffer.", false,
     get<S, &C::get_OutBufferCount>, put<S, &C::put_OutBufferCount>, nullptr},
    {16, u"CommEvent", VT_I2, "Returns the most recent communication event or error.", false,
     get<S, &C::get_CommEvent>, put<S, &C::put_CommEvent>, nullptr},
    {17, u"DSRHolding", VT_BOOL, "Returns the state of the Data Set Ready line", false,
     getBool<&C::get_DSRHolding>, nullptr, nullptr},
    {18, u"CTSHolding", VT_BOOL, "Returns the state of the Clear to Send signal", false,
     getBool<&C::get_CTSHolding>, nullptr, nullptr},
    {19, u"Handshaking", VT_I4, "Sets/returns the hardware handshaking protocol.", false,
     get<HandshakeConstants, &C::get_Handshaking>, put<HandshakeConstants, &C::put_Handshaking>, nullptr},
    {20, u"AboutBox", VT_EMPTY, "", true, nullptr, nullptr, aboutBox},
}};

const std::array<TypeInfoText, 8> texts = {{
    {"KVUSBLib", "Quelto USB Control"},
    {"IUsbComm", "Dispatch interface for Quelto USB Control"},
    {"_IUsbCommEvents", "Event interface for Quelto USB Control"},
    {"UsbComm", "Quelto UsbComm Class"},
    {"HandshakeConstants", "Quelto USB Control Handshake Constants"},
    {"ErrorConstants", "Error Constants"},
    {"OnCommConstants", "OnComm Constants."},
    {"OnComm", "Occurs whenever the value of the CommEvent property changes."},
}};

const std::array<EnumerationMember, 15> enumerations = {{
    {"HandshakeConstants", "comNone", comNone},
    {"HandshakeConstants", "comXOnXoff", comXOnXoff},
    {"HandshakeConstants", "comRTS", comRTS},
    {"HandshakeConstants", "comRTSXOnXOff", comRTSXOnXOff},
    {"ErrorConstants", "comEventBreak", comEventBreak},
    {"ErrorConstants", "comPortAlreadyOpen", comPortAlreadyOpen},
    {"ErrorConstants", "comNoOpen", comNoOpen},
    {"ErrorConstants", "comPortNotOpen", comPortNotOpen},
    {"OnCommConstants", "comEvSend", comEvSend},
    {"OnCommConstants", "comEvReceive", comEvReceive},
    {"OnCommConstants", "comEvCTS", comEvCTS},
    {"OnCommConstants", "comEvDSR", comEvDSR},
    {"OnCommConstants", "comEvCD", comEvCD},
    {"OnCommConstants", "comEvRing", comEvRing},
    {"OnCommConstants", "comEvEOF", comEvEOF},
}};

char16_t lowered(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

} // namespace

std::span<const MemberInfo> usbCommMembers()
{
    return members;
}

const MemberInfo *memberById(DISPID id)
{
    for (const MemberInfo &member : members)
        if (member.id == id)
            return &member;
    return nullptr;
}

const MemberInfo *memberByName(std::u16string_view name)
{
    for (const MemberInfo &member : members) {
        if (member.name.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = lowered(member.name[i]) == lowered(name[i]);
        if (same)
            return &member;
    }
    return nullptr;
}

std::span<const TypeInfoText> typeLibraryTexts()
{
    return texts;
}

std::span<const EnumerationMember> enumerationMembers()
{
    return enumerations;
}

} // namespace zel::usb
