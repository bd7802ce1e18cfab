/*
 * Holds the list of named diagnostic tests and runs them from the front panel or for a host. The
 * constructor fills the list from a table and gives the tests of this module their functions. A
 * panel run comes through DiagnosticTest::Edit and a host run through RunRemote; both end in
 * runTest, which sets the mode, requests standby where needed and calls the function. What a test
 * needs from outside comes as optional callbacks in DiagnosticServices. The remote commands only
 * parse, check and post a start. Status flags tell the rest of the instrument that diagnostics or
 * the signal browser is active.
 */
#include "diagnostics/Diagnostics.h"

#include "diagnostics/ServiceTests.h"

#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "ids/KeywordTokens.h"
#include "ids/TextStrings.h"
#include "remote/CommandTable.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "settings/ReplyPrefix.h"
#include "status/StatusFlag.h"
#include "status/StatusOutputs.h"

namespace diagnostics {
namespace {

// waitKey's answer when the test was ended. It also stands in when no waitKey is supplied, so the
// leak check stops instead of looping without a pause.
constexpr int kEndedKey = -2;
constexpr int kExitKey = 7;
constexpr int kWatchdogDelayMs = 1000;

namespace text = ::ids::text;

namespace kw = ::ids::kw;

// Rows are filled by position, so reordering fields of the same type would still compile and mix
// up their meaning. The SIG row reads as level 100, may be started by a host, no standby first.
struct TestRow {
    const char* name;
    uint16_t title, mode, level;
    bool remote, standbyFirst;
};

// In list order.
constexpr TestRow kTests[] = {
    {"SIG", 29138, 13341, 100, true, false},       {"ANAOUT", 22734, 3583, 100, false, true},
    {"AIOCFG", 48173, 14449, 100, false, true},    {"FCAL", 18658, 36583, 100, false, true},
    {"MFC", 55798, 41759, 100, false, true},       {"O3GEN", 37932, 34323, 100, true, true},
    {"PCAL", 19840, 8324, 100, false, true},       {"LEAK", 11599, 43514, 100, true, true},
    {"TCHN", 11578, 14389, 100, false, false},     {"PCOMP", 6533, 7974, 101, false, false},
    {"STEPSUPP", 31390, 35892, 101, false, false}, {"HALT", 8859, 29611, 101, false, true},
    {"MEMCFG", 57098, 58340, 101, false, false},   {"FACTORYOPT", 6594, 29566, 101, false, true},
    {"SIMIO", 64933, 19497, 101, false, false},    {"WATCHDOG", 14425, 4450, 102, false, true},
};

constexpr uint32_t kFactoryBrowse = 0x0080;
constexpr uint32_t kServiceBrowse = 0x0040;
// Used for the panel's browse of the list only; it is outside kAccessBrowse, so it is masked off
// before a test runs.
constexpr uint32_t kBrowseEdit = 0x0008;
constexpr uint32_t kAccessBrowse = kFactoryBrowse | kServiceBrowse;

// An empty reply is allowed, since a run may have nowhere to send its text.
void Send(const Reply& reply, uint16_t id) {
    if (reply) reply(framework::LookupText(id, 0));
}

} // namespace

bool AccessFor(int code, const AccessCodes& codes, Access& access) {
    // Codes that are not set are -1. Without this test an entered -1 would match an unset user
    // code and open level 100.
    if (code < 0) return false;
    // The order decides when codes coincide: a factory code equal to a user code gives only level
    // 100. On false, access is left as it was.
    if (code == codes.user1 || code == codes.user2) {
        access = {100, 0};
    } else if (code == codes.factory) {
        access = {101, kFactoryBrowse};
    } else if (code == codes.service) {
        access = {102, kServiceBrowse};
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// DiagnosticTest

DiagnosticTest::DiagnosticTest(const char* name, uint16_t titleId, uint16_t modeTextId,
                               uint16_t level, bool remote, bool standbyFirst)
    : framework::NamedObject(framework::EString(name), titleId), titleId_(titleId),
      modeTextId_(modeTextId), level_(level), remote_(remote), standbyFirst_(standbyFirst) {
    SetClassId(kClassId);
}

framework::EString DiagnosticTest::Describe(uint32_t flags) const {
    return framework::LookupText(titleId_, flags);
}

void DiagnosticTest::Print(framework::TextOutput& channel, uint32_t) const {
    // Tests a host may not start print nothing, which lets listNames call Print on each member
    // without filtering.
    if (!remote_) return;
    channel.WriteText(settings::ReplyPrefix('D') + PrimaryName() + framework::EString("\r\n"));
}

framework::EString DiagnosticTest::EditLabel() const {
    return framework::LookupText(text::kEnter, 0);
}

// The browse flags of the code entered reach the test (0x0040, 0x0080).
bool DiagnosticTest::Edit(framework::EditContext*, uint32_t flags) {
    // Runs the test to its end before returning. The mask passes on only the access bits: 0x0088
    // from the factory browse becomes 0x0080. kRemoteRun is never set on this path.
    if (owner_) owner_->runTest(*this, owner_->GetServices().mainReply, flags & kAccessBrowse);
    return false; // nothing of the list changed
}

// ---------------------------------------------------------------------------
// DiagnosticTestList

DiagnosticTestList::DiagnosticTestList(DiagnosticServices services)
    : services_(std::move(services)) {
    SetClassId(kClassId);
    // A change of this flag refreshes both outputs that depend on it, so code that sets the
    // condition need not update them itself.
    diagnosticActive_ =
        std::make_unique<status::AppStatusFlag>(0, true, 1, [](status::AppStatusFlag&) {
            status::UpdateOutput(status::Output::DiagMode);
            status::UpdateOutput(status::Output::SystemOk);
        });
    signalIO_ = std::make_unique<status::AppStatusFlag>(0, true, 1, nullptr);
    // Only a raw pointer is published while this list keeps ownership, so the destructor has to
    // withdraw it.
    status::SetDiagnosticFlag(diagnosticActive_.get());
    AddTests();
    BuildIndex(kNameIndex);
}

DiagnosticTestList::~DiagnosticTestList() {
    // Withdraws the flag only if it is still this list's own, so one published later by another
    // list is left in place.
    if (status::DiagnosticFlag() == diagnosticActive_.get()) status::SetDiagnosticFlag(nullptr);
}

void DiagnosticTestList::AddTests() {
    for (const TestRow& row : kTests) {
        auto* test = new DiagnosticTest(row.name, row.title, row.mode, row.level, row.remote,
                                        row.standbyFirst);
        test->SetOwner(this);
        Append(test);
        // Enabled treats a test without an entry here as disabled, so each test added to the list
        // needs one.
        enabled_.emplace_back(test, true);
    }
    BuildIndex(kNameIndex); // the remote tokenizer looks tests up by name
    if (DiagnosticTest* sig = Find(framework::EString("SIG")))
        sig->SetFunction([this](const Reply&, uint32_t) { RunSignalBrowser(); });
    if (DiagnosticTest* leak = Find(framework::EString("LEAK")))
        leak->SetFunction([this](const Reply& r, uint32_t f) { RunLeakCheck(r, f); });
    if (DiagnosticTest* halt = Find(framework::EString("HALT")))
        halt->SetFunction([this](const Reply&, uint32_t) { RunHalt(); });
    if (DiagnosticTest* dog = Find(framework::EString("WATCHDOG")))
        dog->SetFunction([this](const Reply&, uint32_t) { RunWatchdog(); });
    AttachServiceTests(*this);
    // The tests that run other modules' procedures get their functions from
    // WireModuleTests.
}

DiagnosticTest* DiagnosticTestList::Find(const framework::EString& name) const {
    // Null for an unknown name and also for a member that is not a DiagnosticTest.
    return dynamic_cast<DiagnosticTest*>(FindByName(name));
}

bool DiagnosticTestList::Enabled(const DiagnosticTest& test) const {
    // The flags are read by the remote ENTER form as well as by the panel's iterator, hence the
    // lock.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const auto& [t, on] : enabled_)
        if (t == &test) return on;
    return false;
}

// A test that has no entry is ignored. Switching a test off keeps it from being offered or
// started; it does not stop one that is running.
void DiagnosticTestList::setEnabled(DiagnosticTest& test, bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& [t, flag] : enabled_)
        if (t == &test) flag = on;
}

void DiagnosticTestList::listNames(framework::TextOutput& channel) const {
    for (const DiagnosticTest* test : Members<DiagnosticTest>())
        test->Print(channel, 0);
}

// Synchronous: the mode stays set until the function returns. A test without a function still goes
// through the mode and standby steps.
void DiagnosticTestList::runTest(DiagnosticTest& test, const Reply& reply, uint32_t flags) {
    if (services_.setTestMode) services_.setTestMode(test.ModeTextId());
    if (test.StandbyFirst()) {
        // The soft keys are cleared before standby is requested, and both steps come before the
        // test's function.
        if (services_.clearKeys) services_.clearKeys();
        if (services_.standby) services_.standby();
    }
    if (test.GetFunction()) test.GetFunction()(reply, flags);
    if (services_.clearTestMode) services_.clearTestMode();
}

// The active flag encloses the whole run, and the displays are resumed before the exit text goes
// out. The steps after the run must mirror those before it, or the flag or the suspended displays
// would outlast the test.
void DiagnosticTestList::RunRemote(DiagnosticTest& test, const Reply& reply) {
    diagnosticActive_->SetCondition(true);
    Send(reply, text::kEnterDiagnosticMode);
    if (services_.suspendDisplays) services_.suspendDisplays();
    // A remote run carries no access bits, only the mark by which a function can tell it from a
    // panel run.
    runTest(test, reply, kRemoteRun);
    if (services_.resumeDisplays) services_.resumeDisplays();
    Send(reply, text::kExitDiagnosticMode);
    diagnosticActive_->SetCondition(false);
}

// A cancelled prompt returns silently; only a wrong code shows the message.
bool DiagnosticTestList::accessLevel(Access& access) {
    int code = 0;
    if (!services_.enterCode || !services_.enterCode(code)) return false;
    // Without a code source the codes keep their default of -1, and AccessFor then refuses
    // whatever is entered.
    const AccessCodes codes = services_.codes ? services_.codes() : AccessCodes{};
    if (AccessFor(code, codes, access)) return true;
    if (services_.showInvalidCode) services_.showInvalidCode();
    return false;
}

void DiagnosticTestList::EnterFromPanel() {
    Access access;
    if (!accessLevel(access)) return;
    if (services_.diagMode) services_.diagMode(true);
    diagnosticActive_->SetCondition(true);
    Send(services_.mainReply, text::kEnterDiagnosticMode);
    DiagnosticTestListIterator it(*this, access.level);
    // Returns when the operator leaves the list; tests chosen there run inside this call. The mode
    // and the flag set above are therefore undone only after the last test has ended.
    Browse(it, access.browseFlags | kBrowseEdit);
    Send(services_.mainReply, text::kExitDiagnosticMode);
    diagnosticActive_->SetCondition(false);
    if (services_.diagMode) services_.diagMode(false);
}

DiagnosticTestListIterator::DiagnosticTestListIterator(DiagnosticTestList& list, int level)
    : framework::NamedObjectIterator(&list, framework::EString(), level, 0), list_(list) {}

bool DiagnosticTestListIterator::Accept(void* item) const {
    if (!framework::NamedObjectIterator::Accept(item)) return false;
    // The untyped pointer must first become the RootObject it was stored as; only then can
    // dynamic_cast check for a test. The base class has applied its own filter, including the
    // level, before this.
    auto* test = dynamic_cast<DiagnosticTest*>(static_cast<framework::RootObject*>(item));
    return test && list_.Enabled(*test);
}

bool DiagnosticTestList::SignalBrowserRunning() const {
    return signalIO_->IsActive();
}

// The I/O semaphore keeps a second browser (or calibration) out; the
// channels' own semaphores still serve every other task's reads and writes.
void DiagnosticTestList::RunSignalBrowser() {
    // When the semaphore is refused the browser does not start and nothing is set, so there is
    // nothing to undo.
    if (services_.takeIO && !services_.takeIO()) return;
    signalIO_->SetCondition(true);
    if (services_.browseSignals) services_.browseSignals();
    // Overrides are released while the semaphore is still held, so the next holder does not find
    // outputs left in an overridden state.
    if (services_.releaseOverrides) services_.releaseOverrides();
    signalIO_->SetCondition(false);
    if (services_.giveIO) services_.giveIO();
}

// Drives a LeakCheck step by step, with the key wait as its pacing. The plant is restored whether
// the check finishes or is aborted, and only then is the result reported.
void DiagnosticTestList::RunLeakCheck(const Reply& reply, uint32_t flags) {
    const bool remote = (flags & kRemoteRun) != 0;
    if (remote) Send(reply, text::kBeginningLeakCheck);
    auto now = [this] { return services_.nowMs ? services_.nowMs() : 0; };
    LeakCheck check(services_.leakPlant);
    check.begin(now());
    while (!check.Finished()) {
        // A time-out returns -1, which is no exit key, and so leads to the next step. Another key
        // also leads there, only earlier; Step gets the clock time, so a short wait is not counted
        // as a full one.
        const int key = services_.waitKey ? services_.waitKey(LeakCheck::kStepMs) : kEndedKey;
        if (key == kExitKey || key == kEndedKey) {
            check.Abort();
            break;
        }
        check.Step(now());
        if (services_.showLine) services_.showLine(check.ProgressText());
    }
    check.Restore();
    if (reply) reply(check.ResultText());
    // A host has its answer through the reply; the result screen is for a panel run only.
    if (!remote && services_.showResult) services_.showResult(check.ResultText());
}

void DiagnosticTestList::RunHalt() {
    // Restart is reached only after a confirmed answer. If either callback is missing, the test
    // does nothing.
    if (services_.confirmReboot && services_.confirmReboot() && services_.restart)
        services_.restart();
}

// Returns right after strobing stops, so runTest still clears the mode; a reset that follows comes
// from the watchdog and not from this code.
void DiagnosticTestList::RunWatchdog() {
    if (services_.sleep) services_.sleep(kWatchdogDelayMs);
    if (services_.stopWatchdogStrobe) services_.stopWatchdogStrobe();
}

// ---------------------------------------------------------------------------
// Remote forms

void RegisterDiagnosticCommands(remote::CommandTable& commands, RemoteForms forms) {
    using remote::VTRProtocol;
    // Each handler keeps its own copy of the forms, so the caller's may go away. Whatever the
    // callbacks refer to must last until UnregisterDiagnosticCommands.
    commands.RegisterSubcommand(remote::tok::kD, kw::kNames, [forms](VTRProtocol& protocol) {
        if (protocol.Tokens().Next() != remote::tok::kEndOfLine) return;
        if (forms.listNames) forms.listNames(protocol);
    });
    commands.RegisterSubcommand(remote::tok::kD, kw::kEnter, [forms](VTRProtocol& protocol) {
        if (forms.refused && forms.refused()) return;
        if (protocol.Tokens().Next() != remote::tok::kDiagnosticTest) return;
        // The object belongs to the token just read, so it is fetched before Next is called again
        // for the end of the line.
        auto* test = dynamic_cast<DiagnosticTest*>(protocol.Tokens().Object());
        if (!test || !test->Remote() || protocol.Tokens().Next() != remote::tok::kEndOfLine) return;
        // The enabled test needs the installed list; when there is none this check is passed over.
        if (Tests() && !Tests()->Enabled(*test)) return;
        // The test does not run here. Posting hands it over, and the enter and exit texts come
        // from RunRemote.
        if (forms.post) forms.post(*test, protocol);
    });
    commands.RegisterSubcommand(remote::tok::kD, kw::kExit, [forms](VTRProtocol& protocol) {
        if (forms.refused && forms.refused()) return;
        if (protocol.Tokens().Next() != remote::tok::kEndOfLine) return;
        if (forms.exit) forms.exit();
    });
}

// These keywords must match the ones registered above; one left out would keep its handler and the
// callbacks copied into it.
void UnregisterDiagnosticCommands(remote::CommandTable& commands) {
    for (int keyword : {kw::kNames, kw::kEnter, kw::kExit})
        commands.UnregisterSubcommand(remote::tok::kD, keyword);
}

// ---------------------------------------------------------------------------
// Module

namespace {
// constinit guarantees initialisation at compile time, so Tests can be called during the start-up
// of other static objects without depending on their order.
constinit framework::ModuleSlot<DiagnosticTestList> gSlot;
} // namespace

framework::ModuleSlot<DiagnosticTestList>& TestsSlot() {
    return gSlot;
}

// Null before InitDiagnostics and after ShutdownDiagnostics, so callers have to test it.
DiagnosticTestList* Tests() {
    return gSlot.Get();
}

DiagnosticTestList& InitDiagnostics(framework::ModuleOwner<DiagnosticTestList>& owner,
                                    DiagnosticServices services) {
    return owner.Create(std::move(services));
}

// The list goes away with its tests, and its destructor withdraws the published diagnostic flag.
void ShutdownDiagnostics(framework::ModuleOwner<DiagnosticTestList>& owner) {
    owner.Reset();
}

} // namespace diagnostics
