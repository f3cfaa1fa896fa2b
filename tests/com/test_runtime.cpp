/*
 * Runs the object runtime end to end. It covers per-thread error information, class registration
 * and creation, the global interface table with calls carried onto the owning thread's pump, and
 * the replaceable message box handler. Registration and creation run the registration tool and a
 * creation helper as separate shell commands through runProcess. Tests that register classes hold
 * a TemporaryRegistry: its ZEL_REGISTRY_DIR is in the environment the child processes inherit, so
 * they read and write the same temporary hives as the test. The fixture server's class is named by
 * probeClass and by the ProgID ZelTest.Probe.1.
 */
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/creation.h"
#include "com/error_info.h"
#include "com/message_box.h"
#include "registry/registry.h"
#include "temporary_registry.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace zel::com;
using zel::registry::Registry;
using zel::registry::Root;
using zel::registry::Value;
using zel::test::runProcess;
using zel::test::TemporaryRegistry;

namespace {

// The class identifier the fixture server registers. The tests expect its ProgID to be
// ZelTest.Probe.1.
const char probeClass[] = "{80F64115-709E-47CA-9573-109CE033DCCD}";

// Single quotes make the shell that runProcess starts pass a path with spaces as one word.
std::string quoted(const std::string &text)
{
    return "'" + text + "'";
}

// Builds 'tool' 'library' to register the fixture server, or 'tool' -u 'library' to unregister it.
std::string registerCommand(bool unregister)
{
    return quoted(ZEL_REGSVR) + (unregister ? " -u " : " ") + quoted(ZEL_FIXTURE_SERVER);
}

// Command line for the creation helper, with a class identifier or ProgID as its one argument. On
// success the tests expect 'answer 42' and exit code 0; on failure, 'failed' with the result in
// hex and exit code 1.
std::string createCommand(const std::string &which)
{
    return quoted(ZEL_CREATE_HELPER) + " " + quoted(which);
}

} // namespace

// Error info set on one thread is invisible to another. GetErrorInfo hands it over once and then
// empties the slot.
TEST(ErrorInfo, BelongsToTheThreadThatSetItAndIsTakenOnce)
{
    ICreateErrorInfo *created = nullptr;
    ASSERT_EQ(CreateErrorInfo(&created), S_OK);
    created->SetSource(u"Zel.Source.1");
    created->SetDescription(u"Port already open");
    IErrorInfo *info = nullptr;
    ASSERT_EQ(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&info)), S_OK);
    // Both local references are released before the info is read back. The later GetErrorInfo
    // still finds the object, so SetErrorInfo must hold a reference of its own.
    created->Release();
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    info->Release();

    HRESULT elsewhere = S_OK;
    // The other thread is joined before the main thread takes the info. Its S_FALSE therefore
    // cannot come from a slot that was already emptied.
    std::thread([&] {
        IErrorInfo *seen = nullptr;
        elsewhere = GetErrorInfo(0, &seen);
    }).join();
    EXPECT_EQ(elsewhere, S_FALSE) << "another thread sees none";

    IErrorInfo *taken = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    Bstr source;
    Bstr description;
    taken->GetSource(source.out());
    taken->GetDescription(description.out());
    EXPECT_EQ(source.view(), u"Zel.Source.1");
    EXPECT_EQ(description.view(), u"Port already open");
    taken->Release();
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE) << "taking empties the slot";
    EXPECT_EQ(taken, nullptr);
    // A reserved argument other than 0 is refused.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

// Registration must write InprocServer32 as the canonical absolute path of the library. Fresh
// processes then create the object by class identifier and by ProgID. After unregistering,
// creation fails and both keys are gone.
TEST(Creation, RegisterCreateInAFreshProcessAndUnregister)
{
    TemporaryRegistry temporary;
    ASSERT_EQ(runProcess(registerCommand(false)).exitCode, 0);
    Registry registry(temporary.folder());
    EXPECT_EQ(
        registry.defaultString(Root::ClassesRoot, std::string("CLSID\\") + probeClass + "\\InprocServer32"),
        std::filesystem::canonical(ZEL_FIXTURE_SERVER).string());

    const auto created = runProcess(createCommand(probeClass));
    EXPECT_EQ(created.exitCode, 0);
    EXPECT_EQ(created.output, "answer 42\n");
    EXPECT_EQ(runProcess(createCommand("ZelTest.Probe.1")).output, "answer 42\n") << "found by its ProgID";

    ASSERT_EQ(runProcess(registerCommand(true)).exitCode, 0);
    const auto afterwards = runProcess(createCommand(probeClass));
    EXPECT_EQ(afterwards.exitCode, 1);
    // The helper prints REGDB_E_CLASSNOTREG as the hex digits 80040154.
    EXPECT_EQ(afterwards.output, "failed 80040154\n") << "class not registered";
    // The Registry made before unregistering still sees the removal, because read fetches the
    // current hive each time.
    EXPECT_FALSE(registry.read(Root::ClassesRoot).keyExists(std::string("CLSID\\") + probeClass));
    EXPECT_FALSE(registry.read(Root::ClassesRoot).keyExists("ZelTest.Probe.1"));
}

// The tool prints usage for --help. For each run it prints one line with the action, the library
// as given and the registry folder, then one line per class with its identifier, description and
// ProgID. Unregistering a second time still exits 0 and reports no class.
TEST(Creation, TheRegistrationToolSaysWhatItDidAndHowItIsUsed)
{
    TemporaryRegistry temporary;
    const auto help = runProcess(quoted(ZEL_REGSVR) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.substr(0, help.output.find('\n')), "Usage: zel-regsvr [-u] LIBRARY");

    // The expected text uses ZEL_FIXTURE_SERVER exactly as given, not its canonical form.
    const std::string where = std::string(ZEL_FIXTURE_SERVER) + " in " + temporary.folder().string() + "\n";
    const std::string probe = "  class " + std::string(probeClass) + " \"Probe Class\" (ZelTest.Probe.1)\n";
    const struct
    {
        bool unregister;
        std::string said;
    } steps[] = {
        {false, "zel-regsvr: registered " + where + probe},
        {true, "zel-regsvr: unregistered " + where + probe},
        {true, "zel-regsvr: unregistered " + where + "  no class\n"},
    };
    for (const auto &step : steps) {
        const auto run = runProcess(registerCommand(step.unregister));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, step.said);
    }
}

// With an empty temporary registry, creation and lookups in both directions fail. Each failure has
// its own result code.
TEST(Creation, UnregisteredClassGivesClassNotRegistered)
{
    TemporaryRegistry temporary;
    // A non-null placeholder lets the test see that CoCreateInstance clears the out pointer on
    // failure.
    IUnknown *object = reinterpret_cast<IUnknown *>(0x1);
    EXPECT_EQ(CoCreateInstance(guid(probeClass), nullptr, IID_IUnknown, reinterpret_cast<void **>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    BSTR progId = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(guid(probeClass), &progId), REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    // An unknown ProgID gives CO_E_CLASSSTRING, not REGDB_E_CLASSNOTREG.
    EXPECT_EQ(CLSIDFromProgID(u"ZelTest.Probe.1", &clsid), CO_E_CLASSSTRING);
}

// An InprocServer32 value that is a bare file name or a relative path gives CO_E_BADPATH, and the
// tool exits with 2 when given such a name. An absolute path to a file that does not exist gives
// CO_E_DLLNOTFOUND instead.
TEST(Creation, RefusesALibraryNotNamedByAnAbsolutePath)
{
    TemporaryRegistry temporary;
    Registry registry(temporary.folder());
    const std::string key = std::string("CLSID\\") + probeClass + "\\InprocServer32";
    const std::string fileName = std::filesystem::path(ZEL_FIXTURE_SERVER).filename().string();
    for (const std::string &relative : {fileName, "./" + fileName, "lib/" + fileName}) {
        registry.setValue(Root::ClassesRoot, key, "", Value::string(relative));
        IUnknown *object = nullptr;
        EXPECT_EQ(
            CoCreateInstance(guid(probeClass), nullptr, IID_IUnknown, reinterpret_cast<void **>(&object)),
            CO_E_BADPATH)
            << relative;
    }
    // The tool's error text is sent to /dev/null, so only the exit code is checked.
    EXPECT_EQ(runProcess(quoted(ZEL_REGSVR) + " " + quoted(fileName) + " 2>/dev/null").exitCode, 2);
    registry.setValue(Root::ClassesRoot, key, "", Value::string("/nonexistent/libNothing.so"));
    IUnknown *object = nullptr;
    EXPECT_EQ(CoCreateInstance(guid(probeClass), nullptr, IID_IUnknown, reinterpret_cast<void **>(&object)),
              CO_E_DLLNOTFOUND);
}

// Passing the factory itself as the outer object asks for aggregation, which the class refuses.
// Asking a new instance for IClassFactory gives E_NOINTERFACE. After registering, the reverse
// lookup returns the ProgID.
TEST(Creation, FactoryRefusesAggregationAndFindsTheProgId)
{
    TemporaryRegistry temporary;
    ASSERT_EQ(runProcess(registerCommand(false)).exitCode, 0);
    IClassFactory *factory = nullptr;
    ASSERT_EQ(CoGetClassObject(guid(probeClass), IID_IClassFactory, reinterpret_cast<void **>(&factory)),
              S_OK);
    IUnknown *object = nullptr;
    EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void **>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void **>(&object)),
              E_NOINTERFACE);
    factory->Release();
    Bstr progId;
    ASSERT_EQ(ProgIDFromCLSID(guid(probeClass), progId.out()), S_OK);
    EXPECT_EQ(progId.view(), u"ZelTest.Probe.1");
}

namespace {

// An event sink that notes the thread each call runs on.
class RecordingSink final : public IDispatch
{
public:
    // Answers only IUnknown and IDispatch, adding a reference on success. The out pointer is set
    // to null otherwise.
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; } // lives on the test's stack
    HRESULT GetTypeInfoCount(std::uint32_t *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, OLECHAR **, std::uint32_t, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    // Records the calling thread, the member and the call count. It returns S_FALSE so the test
    // can tell that the sink's own result reached the caller.
    HRESULT Invoke(DISPID member, const IID &, LCID, std::uint16_t, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                   std::uint32_t *) override
    {
        calledOn = std::this_thread::get_id();
        lastMember = member;
        ++calls;
        return S_FALSE;
    }

    // Starts at 1 for the test's own hold. The test expects it back at 1 once the table has
    // released everything.
    std::atomic<ULONG> references{1};
    std::thread::id calledOn;
    DISPID lastMember = 0;
    // Atomic because the worker reads it while the owning thread increments it.
    std::atomic<int> calls{0};
};

} // namespace

// The test thread joins a pump apartment and registers the sink in the global table. On the same
// thread the cookie yields the sink itself. The worker's Invoke runs on the test thread, and the
// worker blocks until it finishes.
TEST(Apartment, ACallFromAnotherThreadRunsOnTheOwningThread)
{
    auto apartment = std::make_shared<PumpApartment>();
    joinApartment(apartment);
    RecordingSink sink;
    std::uint32_t cookie = 0;
    ASSERT_EQ(RegisterInterfaceInGlobal(&sink, IID_IDispatch, &cookie), S_OK);

    IDispatch *same = nullptr;
    ASSERT_EQ(GetInterfaceFromGlobal(cookie, IID_IDispatch, reinterpret_cast<void **>(&same)), S_OK);
    EXPECT_EQ(same, static_cast<IDispatch *>(&sink)) << "the owning apartment gets the object itself";
    same->Release();

    std::atomic<bool> workerDone{false};
    HRESULT workerResult = E_FAIL;
    int callsSeenAfterReturn = 0;
    std::thread worker([&] {
        IDispatch *proxy = nullptr;
        if (SUCCEEDED(GetInterfaceFromGlobal(cookie, IID_IDispatch, reinterpret_cast<void **>(&proxy)))) {
            DISPPARAMS none;
            workerResult = proxy->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr,
                                         nullptr, nullptr);
            callsSeenAfterReturn = sink.calls;
            proxy->Release();
        }
        // The empty task gives the pump something to run, so it checks workerDone again.
        workerDone = true;
        apartment->post([] {});
    });
    // The test thread must pump for the worker's Invoke to run at all. The 30-second limit turns a
    // hang into a failure.
    EXPECT_TRUE(apartment->pumpUntil([&] { return workerDone.load(); }, std::chrono::seconds(30)));
    worker.join();
    EXPECT_EQ(sink.calledOn, std::this_thread::get_id());
    EXPECT_EQ(sink.lastMember, 1);
    EXPECT_EQ(workerResult, S_FALSE) << "the caller gets the sink's own result";
    // calls is already 1 right after Invoke returns, so the worker was blocked until the sink ran.
    EXPECT_EQ(callsSeenAfterReturn, 1) << "the caller waited for the call to run";

    ASSERT_EQ(RevokeInterfaceFromGlobal(cookie), S_OK);
    // A revoked cookie is no longer known and gives E_INVALIDARG.
    EXPECT_EQ(GetInterfaceFromGlobal(cookie, IID_IDispatch, reinterpret_cast<void **>(&same)), E_INVALIDARG);
    EXPECT_EQ(sink.references, 1u) << "the table let go of every reference";
    leaveApartment();
}

// Tasks posted before pumping run in the order posted, and runPending returns how many ran. With
// the queue empty, pumpUntil with a condition that never holds returns false once its 1 ms limit
// passes.
TEST(Apartment, PumpRunsPostedTasksInOrderAndStopsAtTheDeadlineWithoutThem)
{
    PumpApartment apartment;
    std::vector<int> ran;
    apartment.post([&] { ran.push_back(1); });
    apartment.post([&] { ran.push_back(2); });
    EXPECT_EQ(apartment.runPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(apartment.pumpUntil([] { return false; }, std::chrono::milliseconds(1)));
}

// The installed handler receives the request unchanged, and its answer is returned.
// setMessageBoxHandler returns the handler it replaced. Putting that back restores a handler that
// answers Ok.
TEST(MessageBox, GoesThroughTheInstalledHandler)
{
    std::vector<MessageBoxRequest> shown;
    auto previous = setMessageBoxHandler([&](const MessageBoxRequest &request) {
        shown.push_back(request);
        return MessageAnswer::Cancel;
    });
    const MessageBoxRequest request{"KvUsb - put_PortOpen", "Unable to start read thread.",
                                    MessageIcon::Information, MessageButtons::Ok};
    EXPECT_EQ(showMessageBox(request), MessageAnswer::Cancel);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], request);
    setMessageBoxHandler(std::move(previous));
    EXPECT_EQ(
        showMessageBox({"caption", "text on standard error", MessageIcon::Information, MessageButtons::Ok}),
        MessageAnswer::Ok);
}
