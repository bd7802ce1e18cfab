/*
 * Brings up enough of the instrument for a test to run on a resource image: a temporary working
 * directory, clock, object framework, kernel, board, storage and setup variables, with the text
 * strings on request. Each layer uses ones started before it, so Stop takes them down largely in
 * reverse. These are process-wide services, so one fixture must be stopped before another starts.
 */
#include "tests/support/InstrumentBase.h"

#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "io/board/Board.h"
#include "io/tables/Tables.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "storage/LoadList.h"
#include "storage/StorageModule.h"

#include <gtest/gtest.h>

#include <string>

#include <stdlib.h>

namespace testsupport {
namespace {

constexpr uint16_t kTextStringClass = 46168;

// The text strings as plain named objects: their names are all a lookup needs.
class TextStandIn : public framework::NamedObject {
public:
    TextStandIn() { SetClassId(kTextStringClass); }
};

// The context is the list given to InstallTextLookup. An unknown id returns false and leaves the
// output untouched.
bool LookupIn(void* context, uint16_t id, uint32_t flags, framework::EString& out) {
    framework::NamedObject* t = static_cast<framework::NamedObjectList*>(context)->FindById(id);
    if (t == nullptr) return false;
    out = t->Name(flags);
    return true;
}

} // namespace

bool InstrumentBase::Start(const BaseOptions& options) {
    std::string pattern = std::string("/tmp/n480-") + options.tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory";
        return false;
    }
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // Set before the steps that can still fail, so that Stop also clears up after a partial start.
    started_ = true;
    platform::ResetClockForTests();
    // A manual clock takes precedence, and the time scale is then ignored.
    if (options.manualClock)
        platform::UseManualClock();
    else if (options.timeScale != 1.0)
        platform::SetTimeScale(options.timeScale);
    framework::InitObjectFramework(97);
    framework::kernel::InitKernel();
    cpu_ = io::board::CreateBoardDevice(board_, 0, 1, 100.0f);
    io::tables::RegisterTableClasses();
    storage::StorageOptions so;
    so.resourceFileName = options.resourceImage;
    storageStatus_ = storage::InitStorage(storage_, so, cpu_->Lock());
    // The test is whether a file system exists, not the status, which is kept in storageStatus_.
    if (storage::FileSystemInstance() == nullptr) {
        ADD_FAILURE() << "storage did not start on " << options.resourceImage;
        return false;
    }
    settings::InitSetupVariables(variables_, storage::FileSystemInstance());
    if (options.texts) {
        // The class must be registered before the list is loaded, so that its stored members can
        // be created.
        framework::RegisterClass(kTextStringClass, "ETextString",
                                 &framework::MakeObject<TextStandIn>);
        storage::LoadList(texts_, Fs(), "RESOURCE/Text Strings", 2);
        framework::InstallTextLookup(&LookupIn, &texts_);
    }
    return true;
}

void InstrumentBase::Stop() {
    if (!started_) return;
    // Variables go before the storage they were set up on, and storage before the board whose lock
    // it was given.
    variables_.Reset();
    storage::ShutdownStorage(storage_);
    board_.Reset();
    cpu_ = nullptr;
    // The lookup holds a pointer to texts_, so it is removed before the list is cleared.
    framework::InstallTextLookup(nullptr, nullptr);
    texts_.ClearList();
    framework::kernel::ShutdownKernel();
    framework::kernel::detail::SetRunning(true);
    framework::ShutdownObjectFramework();
    platform::ResetClockForTests();
    // Step out of the temporary directory before deleting it.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
    started_ = false;
}

storage::FileSystem& InstrumentBase::Fs() {
    // Valid only between a successful Start and Stop, as the instance is dereferenced unchecked.
    return *storage::FileSystemInstance();
}

} // namespace testsupport
