/*
 * Implements clearing, deep copying and VariantChangeType. A conversion first reads a by-reference
 * source through dereferenced. If the value already has the target type, it is copied. Otherwise
 * every source goes through a 64-bit number from numberOf and is narrowed to the target with range
 * checks. Text converts by trimming spaces and accepting True, False or a decimal integer. The
 * destination is replaced only once the result is complete, so a failed conversion leaves it as it
 * was.
 */
#include "com/variant.h"

#include "com/bstr.h"
#include "com/interfaces.h"

#include <charconv>
#include <string>

namespace zel::com {
namespace {

// The value as a 64-bit number, or the failure that stops the conversion.
HRESULT numberOf(const VARIANT &source, std::int64_t &number)
{
    switch (source.vt) {
    case VT_EMPTY:
        number = 0;
        return S_OK;
    case VT_I2:
        number = source.iVal;
        return S_OK;
    case VT_I4:
        number = source.lVal;
        return S_OK;
    case VT_BOOL:
        // A true VARIANT_BOOL is -1, so it reads as the number -1.
        number = source.boolVal;
        return S_OK;
    case VT_BSTR: {
        std::string text;
        // Only ASCII characters pass; any wider one means the text cannot be a number.
        for (char16_t c : view(source.bstrVal)) {
            if (c > 0x7f)
                return DISP_E_TYPEMISMATCH;
            text += static_cast<char>(c);
        }
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        // Text that is empty or only spaces is a mismatch, not zero.
        if (first == std::string::npos)
            return DISP_E_TYPEMISMATCH;
        text = text.substr(first, last - first + 1);
        std::string lowered;
        for (char c : text)
            lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (lowered == "true") {
            number = -1;
            return S_OK;
        }
        if (lowered == "false") {
            number = 0;
            return S_OK;
        }
        // from_chars accepts a leading minus but not a plus, so one plus is skipped: " +12 " gives
        // 12.
        const char *begin = text.data() + (text.front() == '+' ? 1 : 0);
        const char *end = text.data() + text.size();
        // Decimal only. A value beyond the 64-bit range gives DISP_E_OVERFLOW, and trailing
        // characters give a mismatch: "12a" stops at 'a'.
        const auto [stop, error] = std::from_chars(begin, end, number);
        if (error == std::errc::result_out_of_range)
            return DISP_E_OVERFLOW;
        if (error != std::errc() || stop != end)
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

std::u16string textOf(std::int64_t number)
{
    // to_string writes only ASCII, so widening each char to char16_t is exact.
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// Reads a by-reference value through into a plain one (not owning).
bool dereferenced(const VARIANT &source, VARIANT &plain)
{
    if (!(source.vt & VT_BYREF)) {
        plain = source;
        return true;
    }
    const VARTYPE type = source.vt & ~VT_BYREF;
    // The pointer members share the union, so plVal checks the by-reference pointer whatever the
    // type.
    if (!source.plVal)
        return false;
    plain.vt = type;
    switch (type) {
    case VT_I2:
        plain.iVal = *source.piVal;
        return true;
    case VT_I4:
        plain.lVal = *source.plVal;
        return true;
    case VT_BOOL:
        plain.boolVal = *source.pboolVal;
        return true;
    case VT_BSTR:
        plain.bstrVal = *source.pbstrVal;
        return true;
    case VT_VARIANT:
        // A by-reference VARIANT is followed to the value it holds, which may itself be by
        // reference.
        return dereferenced(*source.pvarVal, plain);
    default:
        return false;
    }
}

} // namespace

void VariantInit(VARIANT *value)
{
    value->vt = VT_EMPTY;
    value->lVal = 0;
}

HRESULT VariantClear(VARIANT *value)
{
    if (!value)
        return E_POINTER;
    // Only strings and interface references are owned. By-reference values point at storage they
    // do not own and are left alone.
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (value->punkVal)
            value->punkVal->Release();
        break;
    default:
        break;
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT *destination, const VARIANT *source)
{
    if (!destination || !source)
        return E_POINTER;
    // Copying onto itself returns early, since clearing first would free the very string to be
    // copied.
    if (destination == source)
        return S_OK;
    // The destination is cleared before the string is duplicated, so when allocation fails it ends
    // up empty.
    VariantClear(destination);
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = allocString(view(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
        source->punkVal->AddRef();
    }
    *destination = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT *destination, const VARIANT *source, std::uint16_t, VARTYPE type)
{
    if (!destination || !source)
        return E_POINTER;
    VARIANT plain;
    if (!dereferenced(*source, plain))
        return DISP_E_BADVARTYPE;
    // Same type after reading through: a deep copy, so a by-reference string becomes a string the
    // destination owns.
    if (plain.vt == type) {
        VARIANT result;
        const HRESULT copied = VariantCopy(&result, &plain);
        if (FAILED(copied))
            return copied;
        VariantClear(destination);
        *destination = result;
        return S_OK;
    }
    // Empty converts through the number 0, so VT_EMPTY to VT_BSTR gives "0".
    std::int64_t number = 0;
    const HRESULT read = numberOf(plain, number);
    if (FAILED(read))
        return read;
    VARIANT result;
    result.vt = type;
    switch (type) {
    case VT_I2:
        // The text "40000" reads as 40000, above 32767, so VT_I2 gives DISP_E_OVERFLOW while VT_I4
        // accepts it.
        if (number < -32768 || number > 32767)
            return DISP_E_OVERFLOW;
        result.iVal = static_cast<std::int16_t>(number);
        break;
    case VT_I4:
        if (number < INT32_MIN || number > INT32_MAX)
            return DISP_E_OVERFLOW;
        result.lVal = static_cast<std::int32_t>(number);
        break;
    case VT_BOOL:
        result.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_BSTR:
        // A boolean source becomes "True" or "False" instead of "-1" or "0"; every other source
        // uses its decimal digits.
        result.bstrVal =
            plain.vt == VT_BOOL ? allocString(number ? u"True" : u"False") : allocString(textOf(number));
        if (!result.bstrVal)
            return E_OUTOFMEMORY;
        break;
    // Any other target, VT_EMPTY among them, is refused.
    default:
        return DISP_E_TYPEMISMATCH;
    }
    VariantClear(destination);
    *destination = result;
    return S_OK;
}

Variant Variant::ofShort(std::int16_t value)
{
    Variant result;
    result.vt = VT_I2;
    result.iVal = value;
    return result;
}

Variant Variant::ofLong(std::int32_t value)
{
    Variant result;
    result.vt = VT_I4;
    result.lVal = value;
    return result;
}

Variant Variant::ofBool(bool value)
{
    Variant result;
    result.vt = VT_BOOL;
    result.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return result;
}

Variant Variant::ofText(std::u16string_view text)
{
    Variant result;
    result.vt = VT_BSTR;
    // If allocString returns null, which VariantCopy treats as out of memory, the result is a
    // VT_BSTR holding a null string.
    result.bstrVal = allocString(text);
    return result;
}

} // namespace zel::com
