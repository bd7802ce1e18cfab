// The base of the module fixtures: a fresh start in an empty working
// directory with the instrument clock reset, the object framework, the
// kernel, the board, the storage volumes on the built resource database
// (empty configuration), the setup variables and, on request, the text
// strings. A fixture starts it first in SetUp, shuts its own modules down
// (and stops the kernel where its modules need that first) in TearDown, and
// then stops the base.
#pragma once

#include "framework/NamedObjectList.h"
#include "io/Forward.h"
#include "io/board/Board.h"
#include "settings/Settings.h"
#include "storage/Forward.h"
#include "storage/StorageModule.h"

#include <filesystem>

namespace testsupport {

struct BaseOptions {
    const char* tag = "module";     // names the temporary directory
    const char* resourceImage = ""; // the built database (N480_RESOURCE_IMAGE)
    double timeScale = 1.0;         // instrument clock speed
    bool manualClock = false;       // the manual clock instead: the test advances it
    bool texts = false;             // load the text strings and install their lookup
};

class InstrumentBase {
public:
    // False (with a test failure recorded) when a step could not be done.
    bool Start(const BaseOptions& options);
    // Settings, storage, board, texts, kernel, object framework and clock,
    // then back to the previous directory, which goes with its files.
    void Stop();

    storage::FileSystem& Fs();
    io::EPC_Device* Board() const { return cpu_; }
    // What storage's start reported (3: both volumes made anew).
    int StorageStatus() const { return storageStatus_; }

private:
    std::filesystem::path dir_, previous_;
    framework::ModuleOwner<storage::StorageModule> storage_{storage::StorageSlot()};
    framework::ModuleOwner<io::EPC_Device> board_{io::board::BoardSlot()};
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    io::EPC_Device* cpu_ = nullptr;
    framework::NamedObjectList texts_;
    int storageStatus_ = 0;
    bool started_ = false;
};

} // namespace testsupport
