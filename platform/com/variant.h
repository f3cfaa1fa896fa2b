// The tagged values that late-bound calls pass: the few types the calls need.
#pragma once

#include "com/types.h"

namespace zel::com {

struct IUnknown;
struct IDispatch;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_BYREF = 0x4000,
};

struct VARIANT
{
    VARTYPE vt = VT_EMPTY;
    union {
        std::int16_t iVal;
        std::int32_t lVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown *punkVal;
        IDispatch *pdispVal;
        std::int16_t *piVal;
        std::int32_t *plVal;
        VARIANT_BOOL *pboolVal;
        BSTR *pbstrVal;
        VARIANT *pvarVal;
    };
    VARIANT() : lVal(0) {}
};

void VariantInit(VARIANT *value);
// Frees what the value owns (string, interface reference) and empties it.
HRESULT VariantClear(VARIANT *value);
// A deep copy: strings are duplicated, interfaces gain a reference.
HRESULT VariantCopy(VARIANT *destination, const VARIANT *source);
// Converts between VT_EMPTY, VT_I2, VT_I4, VT_BOOL and VT_BSTR; a by-reference
// source is read through. A number too large for the target gives
// DISP_E_OVERFLOW, a text that is not a number DISP_E_TYPEMISMATCH.
HRESULT VariantChangeType(VARIANT *destination, const VARIANT *source, std::uint16_t flags, VARTYPE type);

// A VARIANT that clears itself.
class Variant : public VARIANT
{
public:
    Variant() = default;
    ~Variant() { VariantClear(this); }
    Variant(Variant &&other) noexcept : VARIANT(other) { VariantInit(&other); }
    Variant(const Variant &) = delete;
    Variant &operator=(const Variant &) = delete;

    static Variant ofShort(std::int16_t value);
    static Variant ofLong(std::int32_t value);
    static Variant ofBool(bool value);
    static Variant ofText(std::u16string_view text);
};

} // namespace zel::com
