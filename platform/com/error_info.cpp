/*
 * Keeps error information per thread. ErrorInfo stores GUID, source, description, help file and
 * help context, written through ICreateErrorInfo and read through IErrorInfo. A thread-local slot
 * holds one reference: SetErrorInfo replaces it, and GetErrorInfo hands it to the caller and
 * empties the slot. failWithDescription builds and sets a description in one step, and
 * takeErrorDescription reads it back as UTF-8 and clears it.
 */
#include "com/error_info.h"

#include "com/bstr.h"
#include "com/codepage.h"
#include "com/object.h"

#include <atomic>
#include <new>
#include <string>

namespace zel::com {
namespace {

class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo
{
public:
    // The two bases are separate subobjects, so ICreateErrorInfo needs its own cast. IUnknown is
    // always answered through IErrorInfo, which keeps the object's identity one pointer.
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (iid == IID_ICreateErrorInfo)
            return answerQuery(object, static_cast<ICreateErrorInfo *>(this));
        return answerQuery(
            object, iid == IID_IUnknown || iid == IID_IErrorInfo ? static_cast<IErrorInfo *>(this) : nullptr);
    }
    ULONG AddRef() override { return references_.add(); }
    ULONG Release() override { return references_.release(this); }

    HRESULT GetGUID(GUID *guid) override { return give(guid, guid_); }
    HRESULT GetSource(BSTR *source) override { return give(source, source_); }
    HRESULT GetDescription(BSTR *description) override { return give(description, description_); }
    HRESULT GetHelpFile(BSTR *helpFile) override { return give(helpFile, helpFile_); }
    HRESULT GetHelpContext(std::uint32_t *helpContext) override { return give(helpContext, helpContext_); }

    HRESULT SetGUID(const GUID &guid) override
    {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(const OLECHAR *source) override { return keep(source_, source); }
    HRESULT SetDescription(const OLECHAR *description) override { return keep(description_, description); }
    HRESULT SetHelpFile(const OLECHAR *helpFile) override { return keep(helpFile_, helpFile); }
    HRESULT SetHelpContext(std::uint32_t helpContext) override
    {
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    template <typename T> static HRESULT give(T *out, const T &value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    // A null BSTR counts as a failure only when the text is not empty, since a null BSTR reads as
    // the empty string.
    static HRESULT give(BSTR *out, const std::u16string &text)
    {
        if (!out)
            return E_POINTER;
        *out = allocString(text);
        return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
    }
    // A null text is stored as the empty string.
    static HRESULT keep(std::u16string &field, const OLECHAR *text)
    {
        try {
            field = text ? text : u"";
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    ReferenceCount references_;
    GUID guid_{};
    std::u16string source_;
    std::u16string description_;
    std::u16string helpFile_;
    std::uint32_t helpContext_ = 0;
};

// The slot releases what it holds when its thread ends.
struct ErrorSlot
{
    IErrorInfo *info = nullptr;
    ~ErrorSlot()
    {
        if (info)
            info->Release();
    }
};

thread_local ErrorSlot slot;

} // namespace

// *info is written even on failure, so it is null when memory runs out.
HRESULT CreateErrorInfo(ICreateErrorInfo **info)
{
    if (!info)
        return E_POINTER;
    auto *created = new (std::nothrow) ErrorInfo;
    *info = created;
    return created ? S_OK : E_OUTOFMEMORY;
}

// AddRef comes before Release, so setting the object the slot already holds does not drop it to
// zero in between.
HRESULT SetErrorInfo(std::uint32_t reserved, IErrorInfo *info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    if (info)
        info->AddRef();
    if (slot.info)
        slot.info->Release();
    slot.info = info;
    return S_OK;
}

// Hands the slot's reference to the caller and empties the slot, so a second call gives null and
// S_FALSE.
HRESULT GetErrorInfo(std::uint32_t reserved, IErrorInfo **info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    *info = slot.info;
    slot.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

// Always returns result unchanged. The slot keeps the reference SetErrorInfo added, and the
// creation reference is dropped here.
HRESULT failWithDescription(HRESULT result, std::string_view description)
{
    auto *info = new (std::nothrow) ErrorInfo;
    if (!info)
        return result;
    try {
        if (info->SetDescription(utf8ToText(description).c_str()) == S_OK)
            SetErrorInfo(0, info);
    } catch (const std::bad_alloc &) { // the failure is still reported, without its description
    }
    info->Release();
    return result;
}

// Consumes the thread's error information; it returns an empty string when there is none, or when
// the description cannot be read.
std::string takeErrorDescription()
{
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK)
        return {};
    Bstr description;
    info->GetDescription(description.out());
    info->Release();
    return textToUtf8(description.view());
}

} // namespace zel::com
