/*
 * Tests the control as a host meets it: each Control is made from the test build registered in the
 * suite's temporary hive, then driven through IDispatch calls by DISPID or through the early-bound
 * IUsbComm interface. A fake device port attached before opening stands between the control and
 * any hardware, so tests can deliver bytes, fail reads and writes and watch the pipes. SetUp
 * records every message box and deletes the current user's Software key, so a FireEvents value set
 * by one test does not reach the next. Event tests connect an EventSink through the connection
 * point and check which events arrive, in what order, on which thread, and which references are
 * given back. The last tests register the shipped library into hives of their own to check its
 * interfaces, registration and unregistration.
 */
#include "control_fixture.h"
#include "registered_control.h"
#include "link/bytes.h"
#include "registry/registry.h"

#include <dlfcn.h>
#include <fstream>
#include <map>
#include <thread>

using namespace zel::com;
using namespace zel::test;
using zel::registry::Registry;
using zel::registry::Root;
using zel::registry::Value;
namespace usb = zel::usb;

namespace {

// The control's members in id order, 1 to 20; ids outside that range, such as 0 and 21, are
// answered with DISP_E_MEMBERNOTFOUND.
constexpr DISPID VersionString = 1, PortOpen = 2, InBufferCount = 3, InBufferSize = 4, InputLen = 5,
                 CommPort = 6, CDTimeout = 7, CDHolding = 8, OutBufferSize = 9, Input = 10, Output = 11,
                 RThreshold = 12, Settings = 13, SThreshold = 14, OutBufferCount = 15, CommEvent = 16,
                 DSRHolding = 17, CTSHolding = 18, Handshaking = 19, AboutBox = 20;

// The control's own error codes: a late-bound call carries them in the exception's scode, and an
// early-bound call returns them directly.
constexpr HRESULT portAlreadyOpen = code(0x80041F45);
constexpr HRESULT deviceNotOpen = code(0x80041F4C);
constexpr HRESULT portNotOpen = code(0x80041F52);

// Opens the control on a fake printer whose writes fail, so that every
// Output raises a break event.
std::shared_ptr<FakeDevicePort> openWithFailingWrites(Control &control)
{
    // The writes are made to fail only after PortOpen has returned, so the open goes through and
    // only later Output calls meet a failing write.
    auto port = control.attachFakePort();
    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    port->writeSucceeds = false;
    return port;
}

// All 256 byte values from 0 to 255 in order, so a byte that is lost at a zero or changed above
// 127 shows up as a difference.
std::string allByteValues()
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    return all;
}

class UsbControl : public RegisteredControlSuite
{
protected:
    // Each test gets its own box list, and the handler it replaces is put back in TearDown so
    // recording never outlives the test.
    void SetUp() override
    {
        previousHandler = setMessageBoxHandler([this](const MessageBoxRequest &request) {
            boxes.push_back(request);
            return MessageAnswer::Ok;
        });
        // Deleting the whole Software key leaves FireEvents missing, which the FireEvents test
        // shows means events are raised.
        Registry(hive->folder()).update(Root::CurrentUser, [](zel::registry::Hive &h) {
            h.deleteKey("Software");
        });
    }
    void TearDown() override { setMessageBoxHandler(std::move(previousHandler)); }

    // A control reads this value when it is created, so a test must set it before constructing its
    // Control.
    static void setFireEvents(Value value)
    {
        Registry(hive->folder()).setValue(Root::CurrentUser, "Software\\Quelto\\KvUsb", "FireEvents", value);
    }

    // A late-bound failure returns DISP_E_EXCEPTION and fills the exception with the control's
    // code, its ProgID as source, the description, and no help file or help context.
    static void expectError(const Call &call, HRESULT error, const char16_t *description)
    {
        EXPECT_EQ(call.result, DISP_E_EXCEPTION);
        EXPECT_EQ(call.exception.scode, error);
        EXPECT_EQ(view(call.exception.bstrSource), u"KvUSB.UsbComm.1");
        EXPECT_EQ(view(call.exception.bstrDescription), description);
        EXPECT_EQ(view(call.exception.bstrHelpFile), u"");
        EXPECT_EQ(call.exception.dwHelpContext, 0u);
    }

    MessageBoxHandler previousHandler;
    std::vector<MessageBoxRequest> boxes;
};

} // namespace

// Each case gives the id, the VARIANT type the get must return, and the value number() reads back;
// a false VT_BOOL reads as 0.
TEST_F(UsbControl, StartsWithItsInitialValues)
{
    Control control;
    const struct
    {
        DISPID id;
        VARTYPE type;
        std::int32_t value;
    } cases[] = {
        {PortOpen, VT_BOOL, 0},   {InBufferCount, VT_I2, 0},    {InBufferSize, VT_I2, 1000},
        {InputLen, VT_I2, 0},     {CommPort, VT_I2, 1},         {CDTimeout, VT_I4, 5000},
        {CDHolding, VT_BOOL, 0},  {OutBufferSize, VT_I2, 1000}, {RThreshold, VT_I2, 0},
        {SThreshold, VT_I2, 0},   {OutBufferCount, VT_I2, 0},   {CommEvent, VT_I2, 0},
        {DSRHolding, VT_BOOL, 0}, {CTSHolding, VT_BOOL, 0},     {Handshaking, VT_I4, 0},
    };
    for (const auto &c : cases) {
        Call call = control.get(c.id);
        EXPECT_EQ(call.result, S_OK) << c.id;
        EXPECT_EQ(call.value.vt, c.type) << c.id;
        EXPECT_EQ(control.number(c.id), c.value) << c.id;
    }
    EXPECT_EQ(control.bytes(Settings), "");
}

TEST_F(UsbControl, VersionStringComesFromTheVersionBlock)
{
    Control control;
    // The version string has a space after each dot, and the about box's last line repeats the
    // same text.
    EXPECT_EQ(control.bytes(VersionString), "1. 1. 0. 0");
}

TEST_F(UsbControl, PropertiesStoreWhatTheyAreGiven)
{
    Control control;
    // InBufferSize ignores puts of 10 or less and keeps 1000, so 11 is its smallest accepted
    // value; a put to OutBufferCount returns S_OK but the count still reads 0, and Handshaking
    // keeps any 32-bit value, negative ones included.
    const struct
    {
        DISPID id;
        std::int32_t put;
        std::int32_t read;
    } cases[] = {
        {InBufferSize, 5, 1000},  // 10 or less is ignored
        {InBufferSize, 10, 1000}, //
        {InBufferSize, 11, 11},   //
        {InBufferSize, 32000, 32000}, {InputLen, -1, -1},
        {InputLen, 1000, 1000},       {CommPort, 3, 3},
        {CDTimeout, 70000, 70000},    {OutBufferSize, 2048, 2048},
        {RThreshold, 1, 1},           {SThreshold, 10, 10},
        {OutBufferCount, 0, 0}, // a put changes nothing
        {OutBufferCount, 7, 0},       {CommEvent, 4, 4},
        {Handshaking, 3, 3},          {Handshaking, 0x7FFFFFFF, 0x7FFFFFFF}, // any 32-bit value
        {Handshaking, -5, -5},
    };
    for (const auto &c : cases) {
        // CDTimeout and Handshaking are put as VT_I4 and every other member as VT_I2, so the
        // 16-bit cases must fit a short: 32000 does, 40000 would not.
        const VARTYPE type = c.id == CDTimeout || c.id == Handshaking ? VT_I4 : VT_I2;
        Call call = control.put(c.id, type == VT_I4 ? Variant::ofLong(c.put)
                                                    : Variant::ofShort(static_cast<std::int16_t>(c.put)));
        EXPECT_EQ(call.result, S_OK) << c.id << " = " << c.put;
        EXPECT_EQ(control.number(c.id), c.read) << c.id << " = " << c.put;
    }
}

TEST_F(UsbControl, ArgumentsAreConvertedAndOverflowIsRefused)
{
    Control control;
    // The text "12" is converted to the number 12. A VT_I2 0 put to PortOpen is taken as false,
    // which on a closed port is the not-open error and so DISP_E_EXCEPTION.
    EXPECT_EQ(control.put(InputLen, Variant::ofText(u"12")).result, S_OK);
    EXPECT_EQ(control.number(InputLen), 12);
    EXPECT_EQ(control.put(PortOpen, Variant::ofShort(0)).result, DISP_E_EXCEPTION) << "0 means close";

    // 40000 does not fit InputLen's 16 bits, so the put fails with DISP_E_OVERFLOW, names argument
    // 0, and InputLen stays 12.
    Call tooBig = control.put(InputLen, Variant::ofLong(40000));
    EXPECT_EQ(tooBig.result, DISP_E_OVERFLOW);
    EXPECT_EQ(tooBig.argumentError, 0u);
    EXPECT_EQ(control.number(InputLen), 12) << "unchanged";
    // Text that is not a number gives a type mismatch rather than a conversion to 0.
    EXPECT_EQ(control.put(CommPort, Variant::ofText(u"two")).result, DISP_E_TYPEMISMATCH);
}

TEST_F(UsbControl, SettingsKeepTheirOwnCopy)
{
    Control control;
    {
        // The leading space and the spacing inside are kept exactly as given; Settings is stored,
        // not parsed, and the stored copy outlives the caller's string.
        Variant text = Variant::ofText(u" 115200,n, 8, 1");
        EXPECT_EQ(control.put(Settings, text).result, S_OK);
    } // the caller's string is freed here
    Call first = control.get(Settings);
    Call second = control.get(Settings);
    EXPECT_EQ(view(first.value.bstrVal), u" 115200,n, 8, 1");
    // Each get hands back a newly allocated string, so two gets never share a pointer.
    EXPECT_NE(first.value.bstrVal, second.value.bstrVal) << "each get is a new string";
    // A VT_BSTR with a null pointer is accepted and stored as the empty string.
    VARIANT nullText;
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    EXPECT_EQ(control.put(Settings, nullText).result, S_OK);
    EXPECT_EQ(control.bytes(Settings), "");
}

TEST_F(UsbControl, MembersAnswerOnlyTheAccessTheyHave)
{
    Control control;
    // Read-only members refuse puts, write-only Output refuses gets, and ids 0 and 21 are no
    // members at all; a get flagged as both method and property get is still answered.
    EXPECT_EQ(control.put(CDHolding, Variant::ofBool(true)).result, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control.put(VersionString, Variant::ofText(u"9")).result, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control.get(Output).result, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control.get(21).result, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control.get(0).result, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control.number(InBufferSize), 1000);
    Call asMethod = control.get(InBufferSize, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_EQ(asMethod.result, S_OK);

    // Name lookup ignores case: "inputlen" finds InputLen. An unknown name fails and sets the id
    // to DISPID_UNKNOWN.
    OLECHAR name[] = u"inputlen";
    OLECHAR *names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(control.dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, InputLen);
    OLECHAR unknown[] = u"Baud";
    names[0] = unknown;
    EXPECT_EQ(control.dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(UsbControl, InterfaceErrorsCarryTheirCodeAndErrorInformation)
{
    Control control;
    // On a closed port, closing fails with deviceNotOpen while Input and Output fail with
    // portNotOpen; a second open fails with portAlreadyOpen. None of these errors shows a box.
    expectError(control.put(PortOpen, Variant::ofBool(false)), deviceNotOpen, u"The device is not open");
    expectError(control.get(Input), portNotOpen, u"Operation only valid when the port is open");
    expectError(control.put(Output, Variant::ofText(u"x")), portNotOpen,
                u"Operation only valid when the port is open");

    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    expectError(control.put(PortOpen, Variant::ofBool(true)), portAlreadyOpen, u"Port already open");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UsbControl, EarlyBoundCallsReturnTheErrorAndLeaveItsInformation)
{
    Control control;
    // Through the early-bound interface the error code is returned directly, the caller's VARIANT
    // keeps its old contents, and the description is left for GetErrorInfo to collect.
    usb::IUsbComm *direct = nullptr;
    ASSERT_EQ(control.dispatch->QueryInterface(usb::IID_IUsbComm, reinterpret_cast<void **>(&direct)), S_OK);
    VARIANT untouched;
    untouched.vt = VT_I4;
    untouched.lVal = 77;
    EXPECT_EQ(direct->get_Input(&untouched), portNotOpen);
    EXPECT_EQ(untouched.vt, VT_I4);
    EXPECT_EQ(untouched.lVal, 77) << "the result is not touched on error";
    IErrorInfo *info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    Bstr description;
    info->GetDescription(description.out());
    EXPECT_EQ(description.view(), u"Operation only valid when the port is open");
    info->Release();
    // put_PortOpen(false) on a closed port also leaves error information behind.
    EXPECT_EQ(direct->put_PortOpen(VARIANT_FALSE), deviceNotOpen);
    EXPECT_EQ(GetErrorInfo(0, &info), S_OK);
    info->Release();
    direct->Release();
}

// A failed open still returns S_OK and PortOpen stays 0. The write pipe is opened first: if it
// fails, the read pipe is never tried; if the read pipe fails, the write pipe is closed again.
TEST_F(UsbControl, AFailedOpenReportsSuccessAndLeavesThePortClosed)
{
    {
        Control control;
        auto port = control.attachFakePort();
        port->writePipeOpens = false;
        EXPECT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        EXPECT_EQ(control.number(PortOpen), 0);
        EXPECT_EQ(port->readOpens, 0) << "the read pipe is not tried after the write pipe failed";
    }
    {
        Control control;
        auto port = control.attachFakePort();
        port->readPipeOpens = false;
        EXPECT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        EXPECT_EQ(control.number(PortOpen), 0);
        EXPECT_FALSE(port->writeOpen) << "the write pipe is closed again";
    }
}

// An open opens both pipes and starts the reader; PortOpen then reads -1, the VARIANT_TRUE value.
// A close sets the stop event, which ends the reader's waiting read, closes both pipes and keeps
// the bytes already queued.
TEST_F(UsbControl, OpenAndCloseRunTheReaderAndThePipes)
{
    Control control;
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    EXPECT_EQ(control.number(PortOpen), -1);
    EXPECT_TRUE(port->writeOpen && port->readOpen);
    port->deliver("ab");
    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
    EXPECT_EQ(control.number(PortOpen), 0);
    EXPECT_FALSE(port->writeOpen || port->readOpen);
    EXPECT_TRUE(port->stopped) << "the stop event ended the waiting read";
    EXPECT_EQ(control.number(InBufferCount), 2) << "closing keeps what was received";

    // The port opens again after a close. The new reader clears the stop flag, and the "ab"
    // received before the close is still returned by Input.
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK) << "a closed port opens again";
    {
        const std::lock_guard lock(port->mutex); // the new reader clears the stop event too
        EXPECT_FALSE(port->stopped);
    }
    control.put(InputLen, Variant::ofShort(0));
    EXPECT_EQ(control.bytes(Input), "ab");
}

// With InputLen n above 0, Input takes exactly n bytes when at least n are queued and otherwise
// returns an empty string and leaves the queue as it was; 0 takes everything and -1 takes nothing.
// For example, 5 of "abcdefg" returns "abcde" and leaves 2.
TEST_F(UsbControl, InputTakesExactlyInputLenOrNothing)
{
    const struct
    {
        std::int16_t inputLen;
        std::string queued;
        std::string result;
        std::int32_t left;
    } cases[] = {
        {5, "abc", "", 3}, {5, "abcdefg", "abcde", 2}, {5, "abcde", "abcde", 0},
        {0, "", "", 0},    {0, "wxyz", "wxyz", 0},     {-1, "wxyz", "", 4},
    };
    for (const auto &c : cases) {
        Control control;
        auto port = control.attachFakePort();
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        if (!c.queued.empty())
            port->deliver(c.queued);
        // InBufferCount equals the number of bytes delivered and not yet taken.
        EXPECT_EQ(control.number(InBufferCount), static_cast<std::int32_t>(c.queued.size()));
        control.put(InputLen, Variant::ofShort(c.inputLen));
        Call input = control.get(Input);
        EXPECT_EQ(input.result, S_OK);
        ASSERT_EQ(input.value.vt, VT_BSTR) << "Input is a string even when empty";
        EXPECT_EQ(bstrToBytes(input.value.bstrVal), c.result) << c.inputLen << " of " << c.queued;
        EXPECT_EQ(control.number(InBufferCount), c.left) << c.inputLen << " of " << c.queued;
    }
}

// Each byte maps to one character in both directions: all 256 values come back through Input, and
// Output writes them in a single write with none dropped or changed.
TEST_F(UsbControl, EveryByteValueComesThroughBothWays)
{
    Control control;
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    port->deliver(allByteValues());
    control.put(InputLen, Variant::ofShort(256));
    EXPECT_EQ(control.bytes(Input), allByteValues());

    Bstr text = Bstr::adopt(bytesToBstr(allByteValues()));
    VARIANT output;
    output.vt = VT_BSTR;
    output.bstrVal = text.get();
    EXPECT_EQ(control.put(Output, output).result, S_OK);
    ASSERT_EQ(port->writes().size(), 1u);
    EXPECT_EQ(port->writes()[0], allByteValues());
}

// A put of 0 to InBufferCount empties the queue, while any other value returns S_OK and changes
// nothing; the 0 put also works on a closed port.
TEST_F(UsbControl, InBufferCountZeroEmptiesTheQueueAndOtherValuesDoNothing)
{
    Control control;
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    port->deliver("12345");
    EXPECT_EQ(control.put(InBufferCount, Variant::ofShort(7)).result, S_OK);
    EXPECT_EQ(control.number(InBufferCount), 5);
    EXPECT_EQ(control.put(InBufferCount, Variant::ofShort(0)).result, S_OK);
    EXPECT_EQ(control.number(InBufferCount), 0);
    control.put(PortOpen, Variant::ofBool(false));
    EXPECT_EQ(control.put(InBufferCount, Variant::ofShort(0)).result, S_OK) << "also on a closed port";
}

TEST_F(UsbControl, OutputWritesOnlyAStringGivenByValue)
{
    Control control;
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    EXPECT_EQ(control.put(Output, Variant::ofLong(27)).result, S_OK);
    Bstr text(u"by reference");
    BSTR slot = text.get();
    VARIANT reference;
    reference.vt = VT_BSTR | VT_BYREF;
    reference.pbstrVal = &slot;
    EXPECT_EQ(control.put(Output, reference).result, S_OK);
    EXPECT_TRUE(port->writes().empty()) << "neither a number nor a reference is written";

    EXPECT_EQ(control.put(Output, Variant::ofText(u"")).result, S_OK);
    EXPECT_EQ(control.put(Output, Variant::ofText(u"\u20AC1")).result, S_OK);
    EXPECT_EQ(port->writes(), (std::vector<std::string>{"", zel::hex("80 31")}));
    EXPECT_EQ(control.number(OutBufferCount), 0) << "0 between calls";
}

// duringWrite runs inside the write, so number() there sees OutBufferCount while an Output call is
// under way: 5 for "hello", and 32767 for 40000 characters, because the count is capped at the
// largest 16-bit value. Before and after a call it reads 0.
TEST_F(UsbControl, OutBufferCountHoldsTheCountOnlyWhileWriting)
{
    Control control;
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    std::vector<std::int32_t> seen;
    port->duringWrite = [&] { seen.push_back(control.number(OutBufferCount)); };
    control.put(Output, Variant::ofText(u"hello"));
    control.put(Output, Variant::ofText(std::u16string(40000, u'x')));
    EXPECT_EQ(seen, (std::vector<std::int32_t>{5, 32767})) << "a count beyond 16 bits reads as the largest";
    EXPECT_EQ(port->writes().back().size(), 40000u) << "every character is written";
    EXPECT_EQ(control.number(OutBufferCount), 0);
}

// The sink is connected by hand through the container and connection point, so Advise, Unadvise
// and the returned cookie can be checked directly.
TEST_F(UsbControl, OutputRaisesSendAndBreakEvents)
{
    Control control;
    EventSink sink(control.dispatch);
    IConnectionPointContainer *container = nullptr;
    ASSERT_EQ(control.dispatch->QueryInterface(IID_IConnectionPointContainer,
                                               reinterpret_cast<void **>(&container)),
              S_OK);
    IConnectionPoint *point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(usb::DIID__IUsbCommEvents, &point), S_OK);
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    // With SThreshold 10, writing 9 characters raises nothing and writing 10 raises one comEvSend.
    // The event comes after the write, so the handler already sees OutBufferCount 0.
    control.put(SThreshold, Variant::ofShort(10));
    control.put(Output, Variant::ofText(u"123456789"));
    EXPECT_TRUE(sink.commEvents.empty()) << "9 characters stay below the threshold";
    control.put(Output, Variant::ofText(u"1234567890"));
    EXPECT_EQ(sink.commEvents, (std::vector<std::int16_t>{usb::comEvSend}));
    EXPECT_EQ(sink.outBufferCounts, (std::vector<std::int16_t>{0})) << "raised after the write";

    // A failed write raises a break event, and the handler still sees the failed write's count of
    // 3; once the call returns, OutBufferCount reads 0 again.
    port->writeSucceeds = false;
    control.put(Output, Variant::ofText(u"abc"));
    EXPECT_EQ(sink.commEvents.back(), usb::comEventBreak);
    EXPECT_EQ(sink.outBufferCounts.back(), 3) << "the handler still sees the failed write's count";
    EXPECT_EQ(control.number(OutBufferCount), 0);

    port->writeSucceeds = true;
    // The write pipe is closed and cannot be opened again, so the next Output raises a third
    // event, a break, even though writes would succeed.
    port->writePipeOpens = false;
    port->CloseWritePipe();
    control.put(Output, Variant::ofText(u"abc"));
    EXPECT_EQ(sink.commEvents.size(), 3u);
    EXPECT_EQ(sink.commEvents.back(), usb::comEventBreak) << "a write pipe that will not reopen is a break";

    control.put(CommEvent, Variant::ofShort(4));
    EXPECT_EQ(sink.commEvents.size(), 3u) << "a put of CommEvent raises nothing";

    // A cookie can be unadvised only once, and cookie 0 never names a connection. When the sink's
    // reference count is back to 1, the point has released the reference it held.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    point->Release();
    container->Release();
    EXPECT_EQ(sink.references, 1u);
}

// Of these cases, only a dword 0 and a one-byte zero binary turn events off. A missing value, any
// nonzero dword (256 included), a five-byte binary and the text "0" all leave events on.
TEST_F(UsbControl, FireEventsIsAThirtyTwoBitSwitchReadAtCreation)
{
    const struct
    {
        const char *name;
        std::optional<Value> setting;
        bool raised;
    } cases[] = {
        {"missing", std::nullopt, true},
        {"dword 0", Value::dword(0), false},
        {"dword 1", Value::dword(1), true},
        {"dword 256", Value::dword(256), true},
        {"binary 00", Value::binary(std::string(1, '\0')), false},
        {"binary of five bytes", Value::binary(std::string(5, '\0')), true},
        {"text 0", Value::string("0"), true},
    };
    for (const auto &c : cases) {
        // The missing case deletes the key again, because an earlier case may have set it; the
        // Control is created only after the value is in place.
        if (c.setting)
            setFireEvents(*c.setting);
        else
            Registry(hive->folder()).update(Root::CurrentUser, [](auto &h) { h.deleteKey("Software"); });
        Control control;
        EventSink sink(control.dispatch);
        EventConnection connection(control.dispatch, &sink);
        openWithFailingWrites(control);
        control.put(Output, Variant::ofText(u"x"));
        EXPECT_EQ(sink.commEvents.size(), c.raised ? 1u : 0u) << c.name;
        // CommEvent is set to the break either way; FireEvents only decides whether sinks are
        // called.
        EXPECT_EQ(control.number(CommEvent), usb::comEventBreak) << c.name << ": CommEvent is set either way";
    }
}

// The host thread joins a pumping apartment, and a second thread calls put_Output through the
// early-bound interface. The resulting break event must reach the sink on the host thread while it
// pumps.
TEST_F(UsbControl, EventsFromAnotherThreadRunOnTheHostsThread)
{
    auto apartment = std::make_shared<PumpApartment>();
    joinApartment(apartment);
    {
        Control control;
        EventSink sink(control.dispatch);
        EventConnection connection(control.dispatch, &sink);
        openWithFailingWrites(control);

        std::atomic<bool> done{false};
        std::thread other([&] {
            // A thread outside the host's apartment writes; its event must come to the host.
            usb::IUsbComm *direct = nullptr;
            control.dispatch->QueryInterface(usb::IID_IUsbComm, reinterpret_cast<void **>(&direct));
            Variant text = Variant::ofText(u"x");
            direct->put_Output(text);
            direct->Release();
            // After setting done, the thread posts an empty task so that the pump wakes and
            // pumpUntil checks done again.
            done = true;
            apartment->post([] {});
        });
        EXPECT_TRUE(apartment->pumpUntil([&] { return done.load(); }, std::chrono::seconds(30)));
        other.join();
        EXPECT_EQ(sink.commEvents.size(), 1u);
        EXPECT_EQ(sink.threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
    }
    // The apartment is left only after the block, so the control, sink and connection are
    // destroyed while the thread is still in it.
    leaveApartment();
}

TEST_F(UsbControl, AboutBoxShowsTheVersion)
{
    Control control;
    // AboutBox called as a method shows one information box with an OK button and four lines of
    // text, starting with the product line and ending with the version line.
    EXPECT_EQ(control.get(AboutBox, DISPATCH_METHOD).result, S_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "About Zel USB Control...");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(boxes[0].buttons, MessageButtons::Ok);
    const std::string &text = boxes[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "Zel USB Control.");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "four lines";
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Version: 1. 1. 0. 0");
}

TEST_F(UsbControl, TheShippedLibraryAnswersOnlyTheInterfacesItImplements)
{
    // The shipped library is registered into a hive of the test's own, and the Control created
    // next is expected to be that build, so the tests' device port site must be refused.
    TemporaryRegistry shipped;
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_LIBRARY)).exitCode, 0);
    Control control;
    const struct
    {
        const char *name;
        IID iid;
        bool answered;
    } cases[] = {
        {"IUnknown", IID_IUnknown, true},
        {"IDispatch", IID_IDispatch, true},
        {"IUsbComm", usb::IID_IUsbComm, true},
        {"ISupportErrorInfo", IID_ISupportErrorInfo, true},
        {"IConnectionPointContainer", IID_IConnectionPointContainer, true},
        {"IViewObjectEx", guid("{3AF24292-0C96-11CE-A0CF-00AA00600AB8}"), false},
        {"the event interface", usb::DIID__IUsbCommEvents, false},
        {"IClassFactory", IID_IClassFactory, false},
        {"the tests' device port site", IID_IUsbDevicePortSite, false},
    };
    for (const auto &c : cases) {
        // answer starts as a non-null value, so a refused query can be seen to write nullptr into
        // it.
        IUnknown *answer = reinterpret_cast<IUnknown *>(0x1);
        const HRESULT result = control.dispatch->QueryInterface(c.iid, reinterpret_cast<void **>(&answer));
        EXPECT_EQ(result, c.answered ? S_OK : E_NOINTERFACE) << c.name;
        if (c.answered)
            answer->Release();
        else
            EXPECT_EQ(answer, nullptr) << c.name;
    }
    ISupportErrorInfo *support = nullptr;
    ASSERT_EQ(control.dispatch->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&support)),
              S_OK);
    // Error information is supported for IUsbComm only; IDispatch gets S_FALSE.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(usb::IID_IUsbComm), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    support->Release();

    IConnectionPointContainer *container = nullptr;
    control.dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container));
    IConnectionPoint *point = nullptr;
    // There is a connection point for property-change notifications, but IDispatch is not one.
    EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, &point), S_OK);
    point->Release();
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    container->Release();
}

TEST_F(UsbControl, ModuleCountsObjectsAndLocksAndRefusesAggregation)
{
    // RTLD_NOLOAD returns a handle only if the library is already loaded; if not, creating a
    // Control loads it. The handle adds one load reference, which the dlclose at the end gives
    // back.
    void *module = ::dlopen(ZEL_USB_TESTABLE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!module) {
        Control loader; // created by class id, which loads the library
        module = ::dlopen(ZEL_USB_TESTABLE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    }
    ASSERT_NE(module, nullptr);
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    // With no live objects the library can be unloaded; one live Control keeps it loaded until it
    // is destroyed.
    EXPECT_EQ(canUnloadNow(), S_OK);
    {
        Control control;
        EXPECT_EQ(canUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(canUnloadNow(), S_OK);
    IClassFactory *factory = nullptr;
    ASSERT_EQ(CoGetClassObject(usb::CLSID_UsbComm, IID_IClassFactory, reinterpret_cast<void **>(&factory)),
              S_OK);
    // A class factory alone does not hold the library, but LockServer(1) does until LockServer(0)
    // is called.
    EXPECT_EQ(canUnloadNow(), S_OK) << "a factory alone does not hold the library";
    factory->LockServer(1);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory->LockServer(0);
    IUnknown *object = nullptr;
    // A non-null outer object asks for aggregation, which the factory refuses with
    // CLASS_E_NOAGGREGATION.
    EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void **>(&object)),
              CLASS_E_NOAGGREGATION);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
    ::dlclose(module);
}

TEST_F(UsbControl, RegistrationWritesTheScriptAndUnregistrationFollowsItsRules)
{
    TemporaryRegistry own;
    Registry registry(own.folder());
    // A stale subkey under the class key should be gone after registration, and an unrelated class
    // id should survive unregistration.
    registry.setValue(Root::ClassesRoot, "CLSID\\{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}\\Stale", "",
                      Value::string("left by an older registration"));
    registry.setValue(Root::ClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}", "",
                      Value::string("other"));
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_LIBRARY)).exitCode, 0);

    // The registered module path is the library's canonical path, so the expected server and
    // toolbox entries are built from it.
    const std::string module = std::filesystem::canonical(ZEL_USB_LIBRARY).string();
    const std::string clsid = "CLSID\\{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}";
    const struct
    {
        std::string key;
        std::string name;
        std::string value;
    } expected[] = {
        {"KvUSB.UsbComm.1", "", "UsbComm Class"},
        {"KvUSB.UsbComm.1\\CLSID", "", "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}"},
        {"KvUSB.UsbComm", "", "UsbComm Class"},
        {"KvUSB.UsbComm\\CLSID", "", "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}"},
        {"KvUSB.UsbComm\\CurVer", "", "KvUSB.UsbComm.1"},
        {clsid, "", "UsbComm Class"},
        {clsid + "\\ProgID", "", "KvUSB.UsbComm.1"},
        {clsid + "\\VersionIndependentProgID", "", "KvUSB.UsbComm"},
        {clsid + "\\InprocServer32", "", module},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\ToolboxBitmap32", "", module + ", 101"},
        {clsid + "\\MiscStatus", "", "0"},
        {clsid + "\\MiscStatus\\1", "", "132497"},
        {clsid + "\\TypeLib", "", "{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}"},
        {clsid + "\\Version", "", "1.0"},
    };
    const auto hive = registry.read(Root::ClassesRoot);
    for (const auto &e : expected) {
        const auto value = hive.value(e.key, e.name);
        ASSERT_TRUE(value) << e.key << " " << e.name;
        EXPECT_EQ(value->data, e.value) << e.key << " " << e.name;
    }
    // These three keys have to exist under the class key even though they hold no value.
    for (const char *empty : {"Programmable", "Control", "Insertable"})
        EXPECT_TRUE(hive.keyExists(clsid + "\\" + empty)) << empty;
    EXPECT_FALSE(hive.keyExists(clsid + "\\Stale")) << "the class key is cleared before it is written";

    Bstr progId;
    EXPECT_EQ(ProgIDFromCLSID(usb::CLSID_UsbComm, progId.out()), S_OK);
    EXPECT_EQ(progId.view(), u"KvUSB.UsbComm.1");
    CLSID byName{};
    EXPECT_EQ(CLSIDFromProgID(u"KvUSB.UsbComm", &byName), S_OK);
    EXPECT_EQ(byName, usb::CLSID_UsbComm);

    // Unregistration removes both ProgIDs, the class key, and the type library and interface keys,
    // but leaves the CLSID parent key and the other class. Afterwards creating the class fails as
    // not registered.
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " -u " + quoted(ZEL_USB_LIBRARY)).exitCode, 0);
    const auto after = registry.read(Root::ClassesRoot);
    for (const char *gone :
         {"KvUSB.UsbComm.1", "KvUSB.UsbComm", "CLSID\\{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}",
          "TypeLib\\{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}",
          "Interface\\{BE8F8F0C-7214-11D6-A9FB-00D0B7A01BA4}"})
        EXPECT_FALSE(after.keyExists(gone)) << gone;
    EXPECT_TRUE(after.keyExists("CLSID"));
    EXPECT_TRUE(after.keyExists("CLSID\\{00000000-1111-2222-3333-444444444444}"));
    IUnknown *object = nullptr;
    EXPECT_EQ(CoCreateInstance(usb::CLSID_UsbComm, nullptr, IID_IUnknown, reinterpret_cast<void **>(&object)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(UsbControl, UnregistrationLeavesAnEmptyHiveEmpty)
{
    TemporaryRegistry own;
    // Reads every .reg file in the hive folder into a map from file name to contents, so the whole
    // hive can be compared at once.
    const auto hiveFiles = [&] {
        std::map<std::string, std::string> files;
        for (const auto &entry : std::filesystem::directory_iterator(own.folder()))
            if (entry.path().extension() == ".reg") {
                std::ifstream file(entry.path(), std::ios::binary);
                files[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(file), {});
            }
        return files;
    };
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " -u " + quoted(ZEL_USB_LIBRARY)).exitCode, 0);
    // Unregistering a library that was never registered leaves a single empty classes.reg, and
    // registering then unregistering returns to exactly that state.
    EXPECT_EQ(hiveFiles(), (std::map<std::string, std::string>{{"classes.reg", ""}})) << "never registered";
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_LIBRARY)).exitCode, 0);
    ASSERT_NE(hiveFiles().at("classes.reg"), "");
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " -u " + quoted(ZEL_USB_LIBRARY)).exitCode, 0);
    EXPECT_EQ(hiveFiles(), (std::map<std::string, std::string>{{"classes.reg", ""}})) << "registered, then not";
}

TEST_F(UsbControl, AFailureWhileBuildingErrorInformationStillReturnsTheError)
{
    Control control;
    // Deleting the ProgID key from the suite's hive makes it impossible to build error information
    // for the next failing call.
    Registry(hive->folder()).update(Root::ClassesRoot, [](zel::registry::Hive &h) {
        h.deleteKey("CLSID\\{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}\\ProgID");
    });
    Call call = control.put(PortOpen, Variant::ofBool(false));
    // The test build is registered again right after the call, so later tests in the suite find
    // the ProgID again.
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_TESTABLE_LIBRARY)).exitCode, 0);
    EXPECT_EQ(call.result, DISP_E_EXCEPTION);
    // The call still fails with the control's own code, but carries an empty description, and the
    // failure to build error information is shown in a box instead.
    EXPECT_EQ(call.exception.scode, deviceNotOpen) << "never success";
    EXPECT_EQ(view(call.exception.bstrDescription), u"") << "no error information was handed over";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "KvUsb - PassErrorInfo");
    EXPECT_EQ(boxes[0].text, "Unable to retrieve ProgID from CLSID.");
}

// A connection gets only the events raised while it exists: first sees "a", second sees "a" and
// "b", and "c" reaches neither. Both sinks are left holding only their own reference.
TEST_F(UsbControl, EventsReachEveryConnectedSinkAndOnlyThose)
{
    Control control;
    EventSink first(control.dispatch);
    EventSink second(control.dispatch);
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    port->writeSucceeds = false;
    {
        EventConnection keptOpen(control.dispatch, &second);
        {
            EventConnection dropped(control.dispatch, &first);
            control.put(Output, Variant::ofText(u"a"));
        }
        control.put(Output, Variant::ofText(u"b"));
    }
    control.put(Output, Variant::ofText(u"c"));
    EXPECT_EQ(first.commEvents.size(), 1u);
    EXPECT_EQ(second.commEvents.size(), 2u);
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 1u);

    IConnectionPointContainer *container = nullptr;
    control.dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container));
    IConnectionPoint *point = nullptr;
    container->FindConnectionPoint(usb::DIID__IUsbCommEvents, &point);
    Control notASink; // a dispatch object without the event interface
    std::uint32_t cookie = 7;
    // A dispatch object that does not implement the event interface cannot be advised, and the
    // cookie is set to 0; a null sink gives E_POINTER.
    EXPECT_EQ(point->Advise(notASink.dispatch, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, usb::DIID__IUsbCommEvents);
    point->Release();
    container->Release();
}

TEST_F(UsbControl, EnumeratesItsConnectionPointsAndConnections)
{
    Control control;
    IConnectionPointContainer *container = nullptr;
    control.dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container));
    IEnumConnectionPoints *points = nullptr;
    // The container has two connection points, property notification first and the event interface
    // second, so asking for 3 fetches 2 and returns S_FALSE.
    ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint *found[3] = {};
    std::uint32_t fetched = 0;
    EXPECT_EQ(points->Next(3, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    IID first{};
    IID second{};
    found[0]->GetConnectionInterface(&first);
    found[1]->GetConnectionInterface(&second);
    EXPECT_EQ(first, IID_IPropertyNotifySink);
    EXPECT_EQ(second, usb::DIID__IUsbCommEvents);
    found[0]->Release();
    found[1]->Release();
    points->Release();
    container->Release();

    EventSink one(control.dispatch);
    EventSink two(control.dispatch);
    EventConnection connectedOne(control.dispatch, &one);
    EventConnection connectedTwo(control.dispatch, &two);
    const auto referencesBefore = one.references.load();
    IEnumConnections *connections = nullptr;
    // The connections are listed in the order they were advised. Each pUnk comes with a reference
    // of its own, which the test releases.
    ASSERT_EQ(connectedOne.point->EnumConnections(&connections), S_OK);
    CONNECTDATA data[2];
    ASSERT_EQ(connections->Next(2, data, &fetched), S_OK);
    EXPECT_EQ(data[0].dwCookie, connectedOne.cookie);
    EXPECT_EQ(data[1].dwCookie, connectedTwo.cookie);
    EXPECT_EQ(data[0].pUnk, static_cast<IUnknown *>(&one));
    data[0].pUnk->Release();
    data[1].pUnk->Release();
    IEnumConnections *copy = nullptr;
    // A clone starts at the original's position, which is already past the end here; after Reset
    // and Skip(1) it returns the second connection.
    ASSERT_EQ(connections->Clone(&copy), S_OK);
    EXPECT_EQ(copy->Next(1, data, nullptr), S_FALSE) << "the copy starts where the original stood";
    EXPECT_EQ(copy->Reset(), S_OK);
    EXPECT_EQ(copy->Skip(1), S_OK);
    ASSERT_EQ(copy->Next(1, data, nullptr), S_OK);
    EXPECT_EQ(data[0].dwCookie, connectedTwo.cookie);
    data[0].pUnk->Release();
    copy->Release();
    connections->Release();
    EXPECT_EQ(one.references, referencesBefore) << "the enumerators gave back every reference";
}

namespace {

// Returns the events received since the last call and moves seen to the end, so each check sees
// only what its own step raised.
std::vector<std::int16_t> newEvents(EventSink &sink, std::size_t &seen)
{
    std::vector<std::int16_t> fresh(sink.commEvents.begin() + static_cast<std::ptrdiff_t>(seen),
                                    sink.commEvents.end());
    seen = sink.commEvents.size();
    return fresh;
}

// With the port's lock held: the reader has paused for a full queue times times.
bool throttled(FakeDevicePort &port, long times)
{
    // Counts the reader's 1000 ms pauses.
    return std::count(port.pauses.begin(), port.pauses.end(), std::chrono::milliseconds(1000)) >= times;
}

// CTSHolding, CDHolding and DSRHolding in that order; -1 means up and 0 means down.
std::vector<std::int32_t> lines(Control &control)
{
    return {control.number(CTSHolding), control.number(CDHolding), control.number(DSRHolding)};
}

} // namespace

// The first good read raises CTS and CD and brings DSR up without an event. A failed read brings
// all three down with CTS, CD, DSR events and reopens the read pipe. A good read with no bytes
// brings the lines up again, and a line that is already in the new state raises nothing.
TEST_F(UsbControl, ReadsRaiseLineEventsInOrder)
{
    constexpr std::int16_t CTS = usb::comEvCTS, CD = usb::comEvCD, DSR = usb::comEvDSR;
    const std::vector<std::int32_t> up{-1, -1, -1}, down{0, 0, 0};
    Control control;
    EventSink sink(control.dispatch);
    EventConnection connection(control.dispatch, &sink);
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    std::size_t seen = 0;

    port->deliver("a");
    EXPECT_EQ(newEvents(sink, seen), (std::vector<std::int16_t>{CTS, CD})) << "first good read";
    EXPECT_EQ(lines(control), up) << "DSR comes up without an event";
    port->deliver("b");
    EXPECT_TRUE(newEvents(sink, seen).empty()) << "lines already up";

    port->readOutcomes({false});
    EXPECT_EQ(newEvents(sink, seen), (std::vector<std::int16_t>{CTS, CD, DSR})) << "first failure";
    EXPECT_EQ(lines(control), down);
    EXPECT_EQ(port->readOpens, 2) << "the read pipe is reopened after a failure";
    port->readOutcomes({false});
    EXPECT_TRUE(newEvents(sink, seen).empty()) << "lines already down";

    port->readOutcomes({true});
    EXPECT_EQ(newEvents(sink, seen), (std::vector<std::int16_t>{CTS, CD})) << "a good read without bytes";
    EXPECT_EQ(lines(control), up);

    // A read ended by a close raises nothing, and the lines keep their state across the close, so
    // the first read after reopening raises nothing either.
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
    EXPECT_TRUE(newEvents(sink, seen).empty()) << "a read ended by the close raises nothing";
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    EXPECT_EQ(lines(control), up) << "the lines keep their state across a close";
    port->deliver("c");
    EXPECT_TRUE(newEvents(sink, seen).empty()) << "a good read after reopening";
    // With no apartment joined, sinks are called on the reader thread.
    for (const auto thread : sink.threads)
        EXPECT_NE(thread, std::this_thread::get_id()) << "a host without an apartment is called on the reader";
}

// With FireEvents 0 no sink is called, but CommEvent still follows the last event: receive after
// "a" with RThreshold 1, still receive after a good read that changes no line, then DSR, the last
// of the three events a failed read raises.
TEST_F(UsbControl, WithFireEventsZeroNoSinkIsCalledButCommEventFollows)
{
    setFireEvents(Value::dword(0));
    Control control;
    EventSink sink(control.dispatch);
    EventConnection connection(control.dispatch, &sink);
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    control.put(RThreshold, Variant::ofShort(1));
    port->deliver("a");
    EXPECT_EQ(control.number(CommEvent), usb::comEvReceive);
    port->readOutcomes({true});
    EXPECT_EQ(control.number(CommEvent), usb::comEvReceive) << "no line changed";
    port->readOutcomes({false});
    EXPECT_EQ(control.number(CommEvent), usb::comEvDSR);
    EXPECT_TRUE(sink.commEvents.empty());
}

// A receive event is raised while the queue holds at least RThreshold bytes. A handler taking one
// byte per call therefore gets five events for "abcde", a handler taking all or nothing gets one,
// and 3 bytes below a threshold of 10 raise none. With RThreshold 0 no receive event is raised and
// the reader takes its 10 ms idle pause.
TEST_F(UsbControl, ReceiveEventsFollowRThresholdAndWhatTheHandlerTakes)
{
    const struct
    {
        const char *what;
        std::int16_t rThreshold;
        std::int16_t handlerTakes; // InputLen of the handler's Input; -1 takes nothing
        std::string delivered;
        int receiveEvents;
        bool idlePause;
    } cases[] = {
        {"handler takes all", 1, 0, "abcde", 1, false},
        {"handler takes one byte a call", 1, 1, "abcde", 5, false},
        {"handler takes nothing", 1, -1, "abcde", 1, false},
        {"fewer bytes than the threshold", 10, 0, "abc", 0, false},
        {"no receive events asked for", 0, 0, "abc", 0, true},
    };
    for (const auto &c : cases) {
        Control control;
        EventSink sink(control.dispatch);
        EventConnection connection(control.dispatch, &sink);
        auto port = control.attachFakePort();
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        // The "x" is delivered and drained before the threshold is set, so the first read's line
        // events are over and the queue is empty before events are counted.
        port->deliver("x");
        control.put(InputLen, Variant::ofShort(0));
        control.bytes(Input);
        control.put(RThreshold, Variant::ofShort(c.rThreshold));
        std::string taken;
        sink.onEvent = [&] {
            // The handler acts only on receive events, and a negative handlerTakes means it takes
            // nothing.
            if (sink.commEvents.back() != usb::comEvReceive || c.handlerTakes < 0)
                return;
            control.put(InputLen, Variant::ofShort(c.handlerTakes));
            taken += control.bytes(Input);
        };
        {
            // Earlier pauses are cleared, so only pauses taken after this delivery count.
            const std::lock_guard lock(port->mutex);
            port->pauses.clear();
        }
        port->deliver(c.delivered);
        const auto receives = std::count(sink.commEvents.begin(), sink.commEvents.end(), usb::comEvReceive);
        EXPECT_EQ(receives, c.receiveEvents) << c.what;
        if (c.handlerTakes >= 0 && c.receiveEvents > 0) {
            EXPECT_EQ(taken, c.delivered) << c.what;
        }
        const std::lock_guard lock(port->mutex);
        const bool paused = std::find(port->pauses.begin(), port->pauses.end(), std::chrono::milliseconds(10)) !=
                            port->pauses.end();
        EXPECT_EQ(paused, c.idlePause) << c.what;
        sink.onEvent = nullptr;
    }
}

// With InBufferSize 100, the reader queues the 101 bytes and then pauses 1000 ms at a time without
// reading while the queue holds more than 100. It reads "b" only after the host empties the queue.
TEST_F(UsbControl, TheReaderHoldsBackWhileTheQueueIsOverInBufferSize)
{
    Control control;
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    control.put(InBufferSize, Variant::ofShort(100));
    {
        // The test holds the port's mutex and waits on changed, which releases the mutex while it
        // waits, so the reader can run between checks.
        std::unique_lock lock(port->mutex);
        port->incoming = std::string(101, 'a');
        port->changed.notify_all();
        ASSERT_TRUE(port->changed.wait_for(lock, std::chrono::seconds(20), [&] { return throttled(*port, 1); }));
        port->incoming = "b";
        const int readsBefore = port->readCalls;
        ASSERT_TRUE(port->changed.wait_for(lock, std::chrono::seconds(20), [&] { return throttled(*port, 3); }));
        EXPECT_EQ(port->readCalls, readsBefore) << "no read while the queue is over the size";
        EXPECT_EQ(port->incoming, "b");
    }
    EXPECT_EQ(control.number(InBufferCount), 101);
    control.put(InBufferCount, Variant::ofShort(0));
    {
        std::unique_lock lock(port->mutex);
        ASSERT_TRUE(port->changed.wait_for(lock, std::chrono::seconds(20), [&] { return port->incoming.empty(); }))
            << "reading resumes once the host has drained the queue";
    }
}

// A queue of 32000 plus 4096 bytes, 36096 in all, goes over InBufferSize and throttles the reader.
// InBufferCount reads 32767, the largest 16-bit count, but Input with InputLen 0 still returns all
// 36096 bytes.
TEST_F(UsbControl, AQueueOver32767BytesReadsAsTheLargestCount)
{
    Control control;
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    control.put(InBufferSize, Variant::ofShort(32000));
    port->deliver(std::string(32000, 'a'));
    {
        std::unique_lock lock(port->mutex);
        port->incoming = std::string(4096, 'b');
        port->changed.notify_all();
        ASSERT_TRUE(port->changed.wait_for(lock, std::chrono::seconds(20), [&] { return throttled(*port, 1); }));
    }
    EXPECT_EQ(control.number(InBufferCount), 32767);
    control.put(InputLen, Variant::ofShort(0));
    EXPECT_EQ(control.bytes(Input).size(), 36096u) << "Input still takes everything";
}

// A handler on the host thread closes the port during the first event, and the close must return.
// The port opens again at once, and a second close must also return while the reader may be
// waiting to deliver its "b" event to this thread, which is not pumping.
TEST_F(UsbControl, AClosedDuringAnEventOnTheHostsThreadReturns)
{
    auto apartment = std::make_shared<PumpApartment>();
    joinApartment(apartment);
    {
        Control control;
        EventSink sink(control.dispatch);
        EventConnection connection(control.dispatch, &sink);
        auto port = control.attachFakePort();
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        bool closed = false;
        sink.onEvent = [&] {
            if (!closed) {
                closed = true;
                EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
            }
        };
        {
            const std::lock_guard lock(port->mutex);
            port->incoming = "a";
            port->changed.notify_all();
        }
        // Pumping delivers the event the reader posted to this thread; the handler closes the port
        // and sets closed.
        EXPECT_TRUE(apartment->pumpUntil([&] { return closed; }, std::chrono::seconds(60)));
        EXPECT_EQ(control.number(PortOpen), 0);
        EXPECT_FALSE(port->readOpen || port->writeOpen);
        EXPECT_EQ(sink.threads.at(0), std::this_thread::get_id());

        sink.onEvent = nullptr;
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK) << "opens again at once";
        {
            const std::lock_guard lock(port->mutex);
            port->incoming = "b";
            port->changed.notify_all();
        }
        EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK)
            << "a close while the reader may wait for this thread";
        // The connection holds the control's last reference, so the control
        // goes, and finishes its reader, while the sink still exists.
        control.dispatch->Release();
        control.dispatch = nullptr;
    }
    leaveApartment();
}

// Releasing the last reference to an open control with a connected sink stops the reader, closes
// both pipes and releases the sink, even though the connection was never unadvised.
TEST_F(UsbControl, DestroyingAnOpenControlStopsTheReaderAndReleasesEverySink)
{
    auto apartment = std::make_shared<PumpApartment>();
    joinApartment(apartment);
    std::shared_ptr<FakeDevicePort> port;
    Control control;
    EventSink sink(control.dispatch);
    {
        IConnectionPointContainer *container = nullptr;
        control.dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container));
        IConnectionPoint *point = nullptr;
        container->FindConnectionPoint(usb::DIID__IUsbCommEvents, &point);
        std::uint32_t cookie = 0;
        EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
        point->Release();
        container->Release();
    }
    port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    {
        const std::lock_guard lock(port->mutex);
        port->incoming = "a";
        port->changed.notify_all();
    }
    control.dispatch->Release();
    control.dispatch = nullptr;
    EXPECT_TRUE(port->stopped);
    EXPECT_FALSE(port->readOpen || port->writeOpen);
    EXPECT_EQ(sink.references, 1u);
    leaveApartment();
}
