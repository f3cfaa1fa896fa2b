/*
 * Turns a string-table id into an interface error. It leaves error information on the thread, with
 * the control's ProgID as source and the loaded string as description, and returns the matching
 * HRESULT. Each failed step of building the information shows a message box and skips the
 * remaining steps, but the HRESULT is returned either way.
 */
#include "error_reporting.h"

#include "com/bstr.h"
#include "com/codepage.h"
#include "com/creation.h"
#include "com/error_info.h"
#include "com/message_box.h"
#include "module_resources.h"
#include "usb_comm_interface.h"

namespace zel::usb {

using namespace com;

namespace {

// Size passed to loadModuleString for the description text.
constexpr std::size_t stringBufferSize = 175;

void showStepFailure(const char *text)
{
    showMessageBox({"KvUsb - PassErrorInfo", text, MessageIcon::Information, MessageButtons::Ok});
}

// Builds the error information and hands it to the thread. A failed step
// shows its box and leaves the thread without error information.
void setErrorInformation(unsigned stringId)
{
    ICreateErrorInfo *created = nullptr;
    // Without an error object, nothing is shown or set, but the caller still gets the HRESULT.
    if (FAILED(CreateErrorInfo(&created)))
        return;
    Bstr progId;
    IErrorInfo *info = nullptr;
    if (FAILED(ProgIDFromCLSID(CLSID_UsbComm, progId.out()))) {
        showStepFailure("Unable to retrieve ProgID from CLSID.");
    } else if (FAILED(created->SetSource(progId.get() ? progId.get() : u""))) {
        showStepFailure("Unable to set source.");
    } else if (const auto text = loadModuleString(stringId, stringBufferSize); !text) {
        showStepFailure("Unable to locate resource string.");
    } else if (FAILED(created->SetDescription(bytesToText(*text).c_str()))) {
        showStepFailure("Unable to set description.");
    } else if (FAILED(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)))) {
        showStepFailure("Unable to query interface.");
    } else if (FAILED(SetErrorInfo(0, info))) {
        showStepFailure("Unable to hand the error information to the system.");
    }
    if (info)
        info->Release();
    created->Release();
}

} // namespace

HRESULT errorResultOf(unsigned stringId)
{
    // The three port string ids map to the control's own error numbers. Any other id is added to
    // the base as it stands, so id 200 gives 0x800400C8.
    switch (stringId) {
    case idsPortAlreadyOpen:
        return code(0x80040000u + comPortAlreadyOpen);
    case idsDeviceNotOpen:
        return code(0x80040000u + comNoOpen);
    case idsPortNotOpen:
        return code(0x80040000u + comPortNotOpen);
    default:
        return code(0x80040000u + stringId);
    }
}

HRESULT PassErrorInfo(unsigned stringId)
{
    setErrorInformation(stringId);
    return errorResultOf(stringId);
}

} // namespace zel::usb
