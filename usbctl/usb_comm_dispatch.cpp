// Late-bound calls on the control: each DISPID is looked up in the type
// library's member table, which knows how to read, write or run the member.
#include "com/bstr.h"
#include "com/error_info.h"
#include "type_library.h"
#include "usb_comm.h"

namespace zel::usb {

using namespace com;

namespace {

bool isConversionFailure(HRESULT result)
{
    return result == DISP_E_TYPEMISMATCH || result == DISP_E_OVERFLOW || result == DISP_E_BADVARTYPE;
}

// A member's failure as the caller of Invoke sees it: DISP_E_EXCEPTION with
// the error information the member left, or the failure itself when the
// caller gave no room for the exception.
HRESULT reportFailure(HRESULT failure, EXCEPINFO *exception)
{
    if (!exception)
        return failure;
    *exception = EXCEPINFO{};
    exception->scode = failure;
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK) {
        info->GetSource(&exception->bstrSource);
        info->GetDescription(&exception->bstrDescription);
        info->GetHelpFile(&exception->bstrHelpFile);
        info->GetHelpContext(&exception->dwHelpContext);
        info->Release();
    }
    return DISP_E_EXCEPTION;
}

} // namespace

HRESULT UsbComm::GetTypeInfoCount(std::uint32_t *count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT UsbComm::GetTypeInfo(std::uint32_t, LCID, ITypeInfo **info)
{
    if (info)
        *info = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT UsbComm::GetIDsOfNames(const IID &iid, OLECHAR **names, std::uint32_t count, LCID, DISPID *ids)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids)
        return E_POINTER;
    HRESULT result = S_OK;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The first name is the member; the members have no named parameters.
        const MemberInfo *member = i == 0 && names[0] ? memberByName(names[0]) : nullptr;
        ids[i] = member ? member->id : DISPID_UNKNOWN;
        if (!member)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT UsbComm::Invoke(DISPID id, const IID &iid, LCID, std::uint16_t flags, DISPPARAMS *parameters,
                        VARIANT *result, EXCEPINFO *exception, std::uint32_t *argumentError)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    const MemberInfo *member = memberById(id);
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none;
    if (!parameters)
        parameters = &none;

    HRESULT answered = S_OK;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!member->put)
            return DISP_E_MEMBERNOTFOUND;
        if (parameters->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        if (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
        answered = member->put(*this, parameters->rgvarg[0]);
        if (isConversionFailure(answered)) {
            if (argumentError)
                *argumentError = 0;
            return answered;
        }
    } else if (member->call && (flags & DISPATCH_METHOD)) {
        if (parameters->cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        answered = member->call(*this);
    } else if (member->get && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) {
        if (parameters->cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        Variant value;
        answered = member->get(*this, &value);
        if (SUCCEEDED(answered) && result) {
            VariantClear(result);
            *result = value;
            VariantInit(&value);
        }
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    return FAILED(answered) ? reportFailure(answered, exception) : answered;
}

} // namespace zel::usb
