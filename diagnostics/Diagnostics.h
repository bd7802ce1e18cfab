// The diagnostic tests: the test list (16 named tests, each with its title,
// mode text, access level and whether a host may start it), the remote
// forms D LIST NAMES, D ENTER and D EXIT, and the tests that belong to no
// other module: the signal browser, the leak check, halt and the watchdog
// test. Tests run on the front panel's task; remote starts are queued to it
// through the keyboard driver's exchange, so one test runs at a time.
#pragma once

#include "diagnostics/LeakCheck.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/NamedObject.h"
#include "framework/NamedObjectList.h"
#include "remote/Forward.h"
#include "status/Forward.h"

#include <functional>
#include <memory>
#include <mutex>

namespace diagnostics {

// Where a test's replies go (a remote run); may be empty.
using Reply = std::function<void(const framework::EString& text)>;

// The four access codes (settings of three decimal digits).
struct AccessCodes {
    int user1 = -1, user2 = -1, factory = -1, service = -1;
};
// What a code opens: the test level and the browse flags of the list.
struct Access {
    int level = 0;
    uint32_t browseFlags = 0;
};
// Either user code gives 100, the factory code 101 (flag 0x0080), the
// service code 102 (flag 0x0040); false for any other code.
bool AccessFor(int code, const AccessCodes& codes, Access& access);

// What the tests reach outside this module. Empty members leave their step
// out (a test whose function is missing does nothing).
struct DiagnosticServices {
    std::function<void()> standby;   // submitted, waited for
    std::function<void()> clearKeys; // every soft key
    std::function<void(uint16_t modeTextId)> setTestMode;
    std::function<void()> clearTestMode;
    std::function<void()> suspendDisplays;
    std::function<void()> resumeDisplays;
    std::function<void(const framework::EString& text)> showResult; // two seconds
    // The next key (index, -1 on time-out, -2 when the test was ended).
    std::function<int(int timeoutMs)> waitKey;
    std::function<void(const framework::EString& text)> showLine;
    // The signal browser: the I/O semaphore (false when busy for 1000 ms),
    // the browse itself, every output back to its normal bank.
    std::function<bool()> takeIO;
    std::function<void()> giveIO;
    std::function<void()> browseSignals;
    std::function<void()> releaseOverrides;
    LeakCheck::Plant leakPlant;
    std::function<uint64_t()> nowMs; // the instrument clock
    // HALT: "REBOOT?" answered YES; the board reset. WATCHDOG: strobing off.
    std::function<bool()> confirmReboot;
    std::function<void()> restart;
    std::function<void()> stopWatchdogStrobe;
    std::function<void(int ms)> sleep;
    // The access prompt: the code entered (false when cancelled), the
    // codes, and "INVALID PASSWORD".
    std::function<bool(int& code)> enterCode;
    std::function<AccessCodes()> codes;
    std::function<void()> showInvalidCode;
    // The front-panel entry: mode 105 "DIAG" and the first port's replies.
    std::function<void(bool on)> diagMode;
    Reply mainReply;
};

class DiagnosticTest : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 30462;
    using Function = std::function<void(const Reply& reply, uint32_t flags)>;

    DiagnosticTest(const char* name, uint16_t titleId, uint16_t modeTextId, uint16_t level,
                   bool remote, bool standbyFirst);

    framework::EString Describe(uint32_t flags) const override; // the title
    // Remote tests only: the 'D' reply prefix and the name.
    void Print(framework::TextOutput& channel, uint32_t flags) const override;
    bool CanEdit() const override { return true; }
    framework::EString EditLabel() const override;
    // The browser's ENTR: runs the test, replies to the first port.
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    void SetOwner(class DiagnosticTestList* owner) { owner_ = owner; }
    int Level() const override { return level_; }

    uint16_t ModeTextId() const { return modeTextId_; }
    bool Remote() const { return remote_; }
    bool StandbyFirst() const { return standbyFirst_; }
    void SetFunction(Function f) { function_ = std::move(f); }
    const Function& GetFunction() const { return function_; }

private:
    uint16_t titleId_;
    uint16_t modeTextId_;
    uint16_t level_;
    bool remote_;
    bool standbyFirst_;
    Function function_;
    DiagnosticTestList* owner_ = nullptr;
};

// Flags of a run.
constexpr uint32_t kRemoteRun = 0x8000;

class DiagnosticTestList : public framework::NamedObjectList {
public:
    static constexpr uint16_t kClassId = 38208;

    explicit DiagnosticTestList(DiagnosticServices services);
    ~DiagnosticTestList() override;

    DiagnosticTest* Find(const framework::EString& name) const;
    bool Enabled(const DiagnosticTest& test) const;
    void setEnabled(DiagnosticTest& test, bool on);
    // D LIST NAMES: one line per remote test.
    void listNames(framework::TextOutput& channel) const;
    // Mode 106 with the test's text, standby first when the test asks,
    // the function, mode 106 cleared.
    void runTest(DiagnosticTest& test, const Reply& reply, uint32_t flags);
    // A queued remote start, on the front panel's task: the diagnostic-active
    // flag, "ENTER DIAGNOSTIC MODE", the displays suspended, the run, then
    // "EXIT DIAGNOSTIC MODE".
    void RunRemote(DiagnosticTest& test, const Reply& reply);

    // The access prompt; false (and nothing granted) for a wrong code or a
    // cancel.
    bool accessLevel(Access& access);
    // The "DIAG" menu action: access, then the browse of the tests the
    // level may see (ENTR runs one).
    void EnterFromPanel();

    bool SignalBrowserRunning() const;
    status::AppStatusFlag& DiagnosticFlag() { return *diagnosticActive_; }
    const DiagnosticServices& GetServices() const { return services_; }

private:
    void AddTests();
    void RunSignalBrowser();
    void RunLeakCheck(const Reply& reply, uint32_t flags);
    void RunHalt();
    void RunWatchdog();

    DiagnosticServices services_;
    mutable std::recursive_mutex mutex_; // "diag": the enabled flags
    std::vector<std::pair<const DiagnosticTest*, bool>> enabled_;
    std::unique_ptr<status::AppStatusFlag> diagnosticActive_;
    std::unique_ptr<status::AppStatusFlag> signalIO_;
};

// The tests an access level may see: enabled ones up to the level.
class DiagnosticTestListIterator : public framework::NamedObjectIterator {
public:
    DiagnosticTestListIterator(DiagnosticTestList& list, int level);
    bool Accept(void* item) const override;

private:
    DiagnosticTestList& list_;
};

// The remote forms on a command table: LIST NAMES (through `names`), ENTER
// and EXIT; `post` queues a start (true when queued), `abort` the running
// test's end, `refused` tells when a maintenance mode refuses them.
struct RemoteForms {
    std::function<void(remote::VTRProtocol& protocol)> listNames;
    std::function<bool(DiagnosticTest& test, remote::VTRProtocol& protocol)> post;
    std::function<void()> exit;
    std::function<bool()> refused;
};
void RegisterDiagnosticCommands(remote::CommandTable& commands, RemoteForms forms);
void UnregisterDiagnosticCommands(remote::CommandTable& commands);

// Where the module of the run is installed (null outside InitDiagnostics /
// ShutdownDiagnostics); `owner` keeps it.
framework::ModuleSlot<DiagnosticTestList>& TestsSlot();
DiagnosticTestList* Tests();
DiagnosticTestList& InitDiagnostics(framework::ModuleOwner<DiagnosticTestList>& owner,
                                    DiagnosticServices services);
void ShutdownDiagnostics(framework::ModuleOwner<DiagnosticTestList>& owner);

} // namespace diagnostics
