// The factory configuration of the "CONFIG" volume (marker record and
// factory copy) and the memory resets of "DATA" and "CONFIG". The
// front-panel prompts around these operations belong to their callers.
#pragma once

#include "framework/Forward.h"

#include <cstdint>
#include <functional>

namespace storage {

class FileSystem;

// "CONFIG/N480 FctCfg-1": its time stamp is the moment of the last save.
extern const char kFactoryMarkerPath[];

// Writes the marker record, then copies the working copy of "CONFIG" onto
// its factory copy under the file system's lock. Returns the status.
int SaveFactoryConfiguration(FileSystem& fs);
// The time stamp of the marker record; false when there is none.
bool FactorySaveDate(FileSystem& fs, framework::DateTime& date);

enum class MemoryReset { Data, Config, DataAndConfig, EraseDataAndConfig };

// The storages a reset clears: "DATA", "CONFIG", and erasing their host
// files instead of invalidating them.
namespace resetflag {
constexpr uint32_t kData = 0x1;
constexpr uint32_t kConfig = 0x2;
constexpr uint32_t kErase = 0x4;
} // namespace resetflag

// Invalidates (with kErase: erases) the volumes that `flags` names; no
// reset hook. Returns the first failure (5 for a missing volume) or 0.
int ResetStorage(FileSystem& fs, uint32_t flags);

// Invalidates the volumes of `which` (erasing their host files for
// EraseDataAndConfig), then calls the reset hook. Returns the first failure
// (5 for a missing volume) or 0.
int ResetMemory(FileSystem& fs, MemoryReset which);

// What ends the run after a memory reset (the CPU board's reset).
void SetResetHook(std::function<void()> hook);

// Writes every record whose save is still waiting (through the pending-save
// hook), then every volume's changes to its host file under the file
// system's lock. Returns the first failure of the flush or 0.
int SaveAll(FileSystem& fs);
// What writes the records still waiting for a delayed save (the owners'
// saves; the host's assembly sets it).
void SetPendingSaveHook(std::function<void()> hook);

} // namespace storage
