// Counted UTF-16 strings shared between a host and its in-process servers.
// The character count sits in front of the characters and a zero follows them;
// a null BSTR is the empty string. Whoever receives a BSTR owns it and frees it
// with SysFreeString.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>

namespace zel::com {

BSTR SysAllocString(const OLECHAR *text);
BSTR SysAllocStringLen(const OLECHAR *text, std::uint32_t length); // text may be null: zeroed characters
void SysFreeString(BSTR text);
std::uint32_t SysStringLen(BSTR text);

BSTR allocString(std::u16string_view text);
std::u16string_view view(BSTR text);

// Owns one BSTR and frees it.
class Bstr
{
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text) : text_(allocString(text)) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(Bstr &&other) noexcept : text_(other.release()) {}
    Bstr &operator=(Bstr &&other) noexcept;
    Bstr(const Bstr &) = delete;
    Bstr &operator=(const Bstr &) = delete;

    static Bstr adopt(BSTR text);
    BSTR get() const { return text_; }
    BSTR *out(); // frees the current text, for an out parameter
    BSTR release();
    std::u16string_view view() const { return com::view(text_); }

private:
    BSTR text_ = nullptr;
};

} // namespace zel::com
