/*
 * Allocates counted UTF-16 strings in one zeroed block: an unused word, a byte count, the
 * characters, and a zero unit. The BSTR points at the characters, and SysFreeString and
 * SysStringLen step back from it to reach the header. Bstr owns one such pointer and frees it on
 * destruction, on move assignment and in out().
 */
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace zel::com {

BSTR SysAllocStringLen(const OLECHAR *text, std::uint32_t length)
{
    // Keeps the byte count within 32 bits. With 2-byte units the limit is (4294967295 − 8) / 2 =
    // 2147483643 characters.
    if (length > (std::numeric_limits<std::uint32_t>::max() - 8) / sizeof(OLECHAR))
        return nullptr;
    auto *block = static_cast<std::uint32_t *>(
        std::calloc(1, sizeof(std::uint32_t) * 2 + (length + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    // For example, a length of 5 stores 10.
    block[1] = length * sizeof(OLECHAR); // byte count, just before the characters
    auto *characters = reinterpret_cast<OLECHAR *>(block + 2);
    if (text)
        std::memcpy(characters, text, length * sizeof(OLECHAR));
    return characters;
}

BSTR SysAllocString(const OLECHAR *text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(std::char_traits<OLECHAR>::length(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(reinterpret_cast<std::uint32_t *>(text) - 2);
}

std::uint32_t SysStringLen(BSTR text)
{
    // Turns the stored byte count back into characters; null reads as 0.
    return text ? (reinterpret_cast<std::uint32_t *>(text) - 1)[0] / sizeof(OLECHAR) : 0;
}

BSTR allocString(std::u16string_view text)
{
    return SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

std::u16string_view view(BSTR text)
{
    // A null BSTR yields an empty view over a literal, so callers never receive a null data
    // pointer.
    return {text ? text : u"", SysStringLen(text)};
}

// The self-check keeps x = std::move(x) from freeing the text it still holds.
Bstr &Bstr::operator=(Bstr &&other) noexcept
{
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.release();
    }
    return *this;
}

// Takes over text without copying; the caller must not free it afterwards.
Bstr Bstr::adopt(BSTR text)
{
    Bstr owned;
    owned.text_ = text;
    return owned;
}

// Frees the current text first, so that a callee writing through the pointer cannot leak it.
BSTR *Bstr::out()
{
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
}

BSTR Bstr::release()
{
    BSTR text = text_;
    text_ = nullptr;
    return text;
}

} // namespace zel::com
