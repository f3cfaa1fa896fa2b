/*
 * Describes the members of IUsbComm as a fixed table that late-bound dispatch can search by DISPID
 * or by name. Each entry pairs an id, a name and a help string with function pointers that adapt
 * the typed interface calls to VARIANTs. Getters call the typed get and, only on success, tag and
 * fill the result VARIANT with the type that Carried<T> gives. Putters first coerce the incoming
 * VARIANT to that type with VariantChangeType, then call the typed put. Input, Output and AboutBox
 * go straight through to the interface.
 */
#include "type_library.h"

#include "com/bstr.h"

#include <array>

namespace zel::usb {

using namespace com;

const GUID LIBID_KVUSBLib = guid("{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}");
const IID IID_IUsbComm = guid("{BE8F8F0C-7214-11D6-A9FB-00D0B7A01BA4}");
const CLSID CLSID_UsbComm = guid("{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}");
const IID DIID__IUsbCommEvents = guid("{BE8F8F0E-7214-11D6-A9FB-00D0B7A01BA4}");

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
// The enum travels as VT_I4, and load casts whatever 32-bit value arrives to the enum.
template <> struct Carried<HandshakeConstants>
{
    static constexpr VARTYPE type = VT_I4;
    static void store(VARIANT *v, HandshakeConstants x) { v->lVal = x; }
    static HandshakeConstants load(const VARIANT &v) { return static_cast<HandshakeConstants>(v.lVal); }
};
template <> struct Carried<BSTR>
{
    static constexpr VARTYPE type = VT_BSTR;
    // The BSTR from the typed get is placed in the VARIANT as is, not copied, so the result holds
    // the string that get allocated.
    static void store(VARIANT *v, BSTR x) { v->bstrVal = x; }
    static BSTR load(const VARIANT &v) { return v.bstrVal; }
};

// VARIANT_BOOL is a 16-bit number like short, so it gets its own adapters.
template <HRESULT (IUsbComm::*Get)(VARIANT_BOOL *)> HRESULT getBool(IUsbComm &control, VARIANT *result)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    const HRESULT answered = (control.*Get)(&value);
    // On failure the result is left as the caller gave it, and the caller sees only the HRESULT.
    if (SUCCEEDED(answered)) {
        result->vt = VT_BOOL;
        result->boolVal = value;
    }
    return answered;
}

template <HRESULT (IUsbComm::*Put)(VARIANT_BOOL)> HRESULT putBool(IUsbComm &control, const VARIANT &value)
{
    Variant converted;
    // Flags 0 take the standard OLE coercion, so any nonzero number becomes VARIANT_TRUE. If
    // coercion fails, its HRESULT is returned and the put never runs.
    const HRESULT coerced = VariantChangeType(&converted, &value, 0, VT_BOOL);
    return FAILED(coerced) ? coerced : (control.*Put)(converted.boolVal);
}

template <typename T, HRESULT (IUsbComm::*Get)(T *)> HRESULT get(IUsbComm &control, VARIANT *result)
{
    // Zero-initialised, so a BSTR starts null and a number starts at 0 if the get leaves it unset.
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
    // For example, a VT_BSTR "12" becomes VT_I2 12 for a 16-bit property. A value too large for 16
    // bits fails the coercion, and the put is not called.
    const HRESULT coerced = VariantChangeType(&converted, &value, 0, Carried<T>::type);
    return FAILED(coerced) ? coerced : (control.*Put)(Carried<T>::load(converted));
}

HRESULT getInput(IUsbComm &control, VARIANT *result)
{
    // get_Input sets the vt of the result itself, so no Carried adapter is needed.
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

// The entries are in DISPID order with ids 1 to 20. Properties fill get and put, with put null for
// the read-only ones. Output has only a put, and AboutBox has only a call.
const std::array<MemberInfo, 20> members = {{
    {1, u"VersionString", "Get DLL version string.", get<BSTR, &C::get_VersionString>, nullptr, nullptr},
    {2, u"PortOpen", "Sets/returns the state of the communications port (open or closed).",
     getBool<&C::get_PortOpen>, putBool<&C::put_PortOpen>, nullptr},
    {3, u"InBufferCount", "Returns/clears the number of characters waiting in the receive buffer.",
     get<S, &C::get_InBufferCount>, put<S, &C::put_InBufferCount>, nullptr},
    {4, u"InBufferSize", "Sets/returns the size of the receive buffer in bytes.",
     get<S, &C::get_InBufferSize>, put<S, &C::put_InBufferSize>, nullptr},
    {5, u"InputLen",
     "Sets/returns the number of characters the Input property reads from the receive buffer.",
     get<S, &C::get_InputLen>, put<S, &C::put_InputLen>, nullptr},
    {6, u"CommPort", "NOT USED - Returns/sets the communications port number.", get<S, &C::get_CommPort>,
     put<S, &C::put_CommPort>, nullptr},
    {7, u"CDTimeout",
     "Returns/sets the maximum amount of time the control waits for the Carrier Detect signal.",
     get<L, &C::get_CDTimeout>, put<L, &C::put_CDTimeout>, nullptr},
    {8, u"CDHolding", "Determines whether the carrier is present.", getBool<&C::get_CDHolding>, nullptr,
     nullptr},
    {9, u"OutBufferSize", "Returns/sets the size of the transmit buffer in characters.",
     get<S, &C::get_OutBufferSize>, put<S, &C::put_OutBufferSize>, nullptr},
    {10, u"Input", "Returns and removes a string of characters from the receive buffer.", getInput, nullptr,
     nullptr},
    {11, u"Output", "Writes a string of characters to the transmit buffer.", nullptr, putOutput, nullptr},
    {12, u"RThreshold", "Returns/sets the number of characters to receive.", get<S, &C::get_RThreshold>,
     put<S, &C::put_RThreshold>, nullptr},
    {13, u"Settings", "NOT USED - Returns/sets the baud rate, parity, data bit, and stop bit parameters.",
     get<BSTR, &C::get_Settings>, put<BSTR, &C::put_Settings>, nullptr},
    {14, u"SThreshold", "Returns/sets the minimum number of characters allowable in the transmit buffer.",
     get<S, &C::get_SThreshold>, put<S, &C::put_SThreshold>, nullptr},
    {15, u"OutBufferCount", "Returns the number of characters waiting in the transmit buffer.",
     get<S, &C::get_OutBufferCount>, put<S, &C::put_OutBufferCount>, nullptr},
    {16, u"CommEvent", "Returns the most recent communication event or error.", get<S, &C::get_CommEvent>,
     put<S, &C::put_CommEvent>, nullptr},
    {17, u"DSRHolding", "Returns the state of the Data Set Ready line", getBool<&C::get_DSRHolding>, nullptr,
     nullptr},
    {18, u"CTSHolding", "Returns the state of the Clear to Send signal", getBool<&C::get_CTSHolding>, nullptr,
     nullptr},
    {19, u"Handshaking", "Sets/returns the hardware handshaking protocol.",
     get<HandshakeConstants, &C::get_Handshaking>, put<HandshakeConstants, &C::put_Handshaking>, nullptr},
    {20, u"AboutBox", "", nullptr, nullptr, aboutBox},
}};

char16_t lowered(char16_t c)
{
    // Only ASCII 'A' to 'Z' are lowered, by adding 32. Every other character must match exactly.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

} // namespace

std::span<const MemberInfo> usbCommMembers()
{
    return members;
}

const MemberInfo *memberById(DISPID id)
{
    // The search is a linear scan. Ids are unique in the table, so the first match is the only
    // one.
    for (const MemberInfo &member : members)
        if (member.id == id)
            return &member;
    return nullptr;
}

// Matches without regard to case, so "portopen" finds "PortOpen". An unknown or empty name gives
// nullptr.
const MemberInfo *memberByName(std::u16string_view name)
{
    for (const MemberInfo &member : members) {
        // Comparing lengths first skips most entries before any character is compared.
        if (member.name.size() != name.size())
            continue;
        bool same = true;
        // The loop stops at the first character that differs.
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = lowered(member.name[i]) == lowered(name[i]);
        if (same)
            return &member;
    }
    return nullptr;
}

} // namespace zel::usb
