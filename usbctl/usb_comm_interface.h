// The USB port control's dispatch interface and event interface, member by
// member in their slot order, with the identifiers and enumerations of its
// type library.
#pragma once

#include "com/interfaces.h"

namespace zel::usb {

using com::BSTR;
using com::HRESULT;
using com::VARIANT;
using com::VARIANT_BOOL;

// Identifiers of the type library, the dispatch interface, the control's class and the event
// interface; they are only declared here, so every translation unit shares one definition.
extern const com::GUID LIBID_KVUSBLib;
extern const com::IID IID_IUsbComm;
extern const com::CLSID CLSID_UsbComm;
extern const com::IID DIID__IUsbCommEvents;

// The values get_Handshaking and put_Handshaking carry; 3 is the bitwise or of 1 and 2.
enum HandshakeConstants : std::int32_t { comNone = 0, comXOnXoff = 1, comRTS = 2, comRTSXOnXOff = 3 };

// Error numbers as the type library publishes them; each value must match that library, so none
// may be renumbered.
enum ErrorConstants : std::int32_t {
    comEventBreak = 1001,
    comPortAlreadyOpen = 8005,
    comNoOpen = 8012,
    comPortNotOpen = 8018,
};

// Event codes as the type library publishes them, one per kind of communication event, numbered
// from 1.
enum OnCommConstants : std::int32_t {
    comEvSend = 1,
    comEvReceive = 2,
    comEvCTS = 3,
    comEvDSR = 4,
    comEvCD = 5,
    comEvRing = 6,
    comEvEOF = 7,
};

// Callers bound to the vtable reach each method by its slot, so adding, removing or reordering a
// method here moves every later slot out of step with the type library.
struct IUsbComm : com::IDispatch
{
    virtual HRESULT get_VersionString(BSTR *pVal) = 0;
    virtual HRESULT get_PortOpen(VARIANT_BOOL *pVal) = 0;
    virtual HRESULT put_PortOpen(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_InBufferCount(std::int16_t *pVal) = 0;
    virtual HRESULT put_InBufferCount(std::int16_t newVal) = 0;
    virtual HRESULT get_InBufferSize(std::int16_t *pVal) = 0;
    virtual HRESULT put_InBufferSize(std::int16_t newVal) = 0;
    virtual HRESULT get_InputLen(std::int16_t *pVal) = 0;
    virtual HRESULT put_InputLen(std::int16_t newVal) = 0;
    virtual HRESULT get_CommPort(std::int16_t *pVal) = 0;
    virtual HRESULT put_CommPort(std::int16_t newVal) = 0;
    virtual HRESULT get_CDTimeout(std::int32_t *pVal) = 0;
    virtual HRESULT put_CDTimeout(std::int32_t newVal) = 0;
    virtual HRESULT get_CDHolding(VARIANT_BOOL *pVal) = 0;
    virtual HRESULT get_OutBufferSize(std::int16_t *pVal) = 0;
    virtual HRESULT put_OutBufferSize(std::int16_t newVal) = 0;
    virtual HRESULT get_Input(VARIANT *pVal) = 0;
    virtual HRESULT put_Output(VARIANT newVal) = 0;
    virtual HRESULT get_RThreshold(std::int16_t *pVal) = 0;
    virtual HRESULT put_RThreshold(std::int16_t newVal) = 0;
    virtual HRESULT get_Settings(BSTR *pVal) = 0;
    virtual HRESULT put_Settings(BSTR newVal) = 0;
    virtual HRESULT get_SThreshold(std::int16_t *pVal) = 0;
    virtual HRESULT put_SThreshold(std::int16_t newVal) = 0;
    // Here the setter comes before the getter, unlike the other pairs; swapping them would swap
    // their slots.
    virtual HRESULT put_OutBufferCount(std::int16_t newVal) = 0;
    virtual HRESULT get_OutBufferCount(std::int16_t *pVal) = 0;
    virtual HRESULT get_CommEvent(std::int16_t *pVal) = 0;
    virtual HRESULT put_CommEvent(std::int16_t newVal) = 0;
    virtual HRESULT get_DSRHolding(VARIANT_BOOL *pVal) = 0;
    virtual HRESULT get_CTSHolding(VARIANT_BOOL *pVal) = 0;
    virtual HRESULT get_Handshaking(HandshakeConstants *pVal) = 0;
    virtual HRESULT put_Handshaking(HandshakeConstants newVal) = 0;
    virtual HRESULT AboutBox() = 0;
};

} // namespace zel::usb
