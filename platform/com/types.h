// Basic types of the component runtime: result codes, identifiers, strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using OLECHAR = char16_t;
using BSTR = OLECHAR *; // length-prefixed UTF-16, see bstr.h

// True is -1, all bits set, not 1. The conversions in variant.cpp map any non-zero number to it.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Reinterprets a 32-bit pattern as a signed result, so codes with the top bit set become negative:
// 0x80004005 gives -2147467259.
constexpr HRESULT code(std::uint32_t value)
{
    return static_cast<HRESULT>(value);
}

constexpr HRESULT S_OK = 0;
// S_FALSE also counts as success, because SUCCEEDED tests only the sign. Callers must compare with
// S_OK to tell the two apart.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = code(0x80004001);
constexpr HRESULT E_NOINTERFACE = code(0x80004002);
constexpr HRESULT E_POINTER = code(0x80004003);
constexpr HRESULT E_FAIL = code(0x80004005);
constexpr HRESULT E_UNEXPECTED = code(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = code(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = code(0x8007000E);
constexpr HRESULT E_INVALIDARG = code(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = code(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = code(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = code(0x80040154);
constexpr HRESULT REGDB_E_READREGDB = code(0x80040150);
constexpr HRESULT CO_E_BADPATH = code(0x800401EA);
constexpr HRESULT CO_E_DLLNOTFOUND = code(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = code(0x800401F9);
constexpr HRESULT CO_E_CLASSSTRING = code(0x800401F3);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = code(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = code(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = code(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = code(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = code(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = code(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = code(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = code(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = code(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = code(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = code(0x8002000E);
constexpr HRESULT CONNECT_E_NOCONNECTION = code(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = code(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = code(0x80040202);

// Only the top (sign) bit decides; the lower bits play no part.
constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

// Data1 to Data3 are numbers, while Data4 keeps its eight bytes in text order.
struct GUID
{
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    // The defaulted comparison checks all four members, including every Data4 byte.
    bool operator==(const GUID &) const = default;
};
using IID = GUID;
using CLSID = GUID;

constexpr GUID GUID_NULL{};
constexpr IID IID_NULL{};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hex digits of either case; the
// braces are required. Anything else gives nothing.
std::optional<GUID> parseGuid(std::string_view text);
// The same form with upper-case digits, as the registry keys are written.
std::string formatGuid(const GUID &guid);

// A GUID written into the code: the text must be well formed.
GUID guid(std::string_view text);

} // namespace zel::com
