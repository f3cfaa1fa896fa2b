// The interfaces of the component runtime. Each is a set of pure virtual
// functions with a fixed slot order; objects manage their own lifetime through
// AddRef and Release, so none has a virtual destructor.
#pragma once

#include "com/types.h"
#include "com/variant.h"

namespace zel::com {

struct ITypeInfo; // never handed out: servers here carry their type data as tables

// Identifiers that QueryInterface compares against, defined in interfaces.cpp.
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IEnumConnections;
extern const IID IID_IEnumConnectionPoints;
extern const IID IID_IPropertyNotifySink;

// Each value is its own bit, so the flags of Invoke may carry more than one.
enum : std::uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};

constexpr DISPID DISPID_UNKNOWN = -1;
// DISPID_PROPERTYPUT marks, among the named argument ids, the new value of a property put.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// Arguments of a late-bound call, last argument first.
struct DISPPARAMS
{
    // rgvarg holds cArgs values in reverse order, the last argument at index 0. Its first
    // cNamedArgs entries are the named ones, with their ids in rgdispidNamedArgs.
    VARIANT *rgvarg = nullptr;
    DISPID *rgdispidNamedArgs = nullptr;
    std::uint32_t cArgs = 0;
    std::uint32_t cNamedArgs = 0;
};

// What a late-bound call reports when the member failed (DISP_E_EXCEPTION).
struct EXCEPINFO
{
    std::uint16_t wCode = 0;
    std::uint16_t wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    std::uint32_t dwHelpContext = 0;
    void *pvReserved = nullptr;
    // When set, the caller calls pfnDeferredFillIn to have the remaining fields filled in later.
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO *) = nullptr;
    HRESULT scode = S_OK;
};

// QueryInterface gives S_OK with a pointer that carries one more reference, or E_NOINTERFACE with
// null, as answerQuery in object.h does.
struct IUnknown
{
    virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
    // AddRef and Release return the count after the change. With ReferenceCount, the object
    // deletes itself when Release brings the count to zero.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(std::uint32_t *count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo **info) = 0;
    // Maps count names to ids in ids: the first name is the member, the rest are its named
    // arguments.
    virtual HRESULT GetIDsOfNames(const IID &iid, OLECHAR **names, std::uint32_t count, LCID locale,
                                  DISPID *ids) = 0;
    // argumentError receives the index of an argument that could not be used. exception is filled
    // when the call returns DISP_E_EXCEPTION.
    virtual HRESULT Invoke(DISPID member, const IID &iid, LCID locale, std::uint16_t flags,
                           DISPPARAMS *parameters, VARIANT *result, EXCEPINFO *exception,
                           std::uint32_t *argumentError) = 0;
};

struct IClassFactory : IUnknown
{
    // outer asks for aggregation; ClassFactory in server.h refuses any non-null outer with
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) = 0;
    // A non-zero lock keeps the server's module in use and zero undoes one lock, so calls must
    // pair up.
    virtual HRESULT LockServer(int lock) = 0;
};

struct IErrorInfo : IUnknown
{
    virtual HRESULT GetGUID(GUID *guid) = 0;
    virtual HRESULT GetSource(BSTR *source) = 0;
    virtual HRESULT GetDescription(BSTR *description) = 0;
    virtual HRESULT GetHelpFile(BSTR *helpFile) = 0;
    virtual HRESULT GetHelpContext(std::uint32_t *helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown
{
    virtual HRESULT SetGUID(const GUID &guid) = 0;
    virtual HRESULT SetSource(const OLECHAR *source) = 0;
    virtual HRESULT SetDescription(const OLECHAR *description) = 0;
    virtual HRESULT SetHelpFile(const OLECHAR *helpFile) = 0;
    virtual HRESULT SetHelpContext(std::uint32_t helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown
{
    virtual HRESULT InterfaceSupportsErrorInfo(const IID &iid) = 0;
};

struct IConnectionPoint;
struct IConnectionPointContainer;

// A connected sink together with the cookie that Advise gave it.
struct CONNECTDATA
{
    IUnknown *pUnk = nullptr;
    std::uint32_t dwCookie = 0;
};

struct IEnumConnections : IUnknown
{
    // fetched receives how many of the count requested were written to connections.
    virtual HRESULT Next(std::uint32_t count, CONNECTDATA *connections, std::uint32_t *fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections **copy) = 0;
};

struct IEnumConnectionPoints : IUnknown
{
    virtual HRESULT Next(std::uint32_t count, IConnectionPoint **points, std::uint32_t *fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints **copy) = 0;
};

struct IConnectionPoint : IUnknown
{
    virtual HRESULT GetConnectionInterface(IID *iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer **container) = 0;
    // cookie receives the number that later names this connection to Unadvise.
    virtual HRESULT Advise(IUnknown *sink, std::uint32_t *cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections **connections) = 0;
};

struct IConnectionPointContainer : IUnknown
{
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints **points) = 0;
    virtual HRESULT FindConnectionPoint(const IID &iid, IConnectionPoint **point) = 0;
};

// The signatures of an in-process server's entry points.
using DllGetClassObjectFunction = HRESULT (*)(const CLSID &clsid, const IID &iid, void **object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();

} // namespace zel::com
