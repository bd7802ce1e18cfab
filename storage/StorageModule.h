// The storage module of the boot: creates and mounts the "DATA", "CONFIG"
// and "RESOURCE" volumes, holds the file system, and flushes and deletes
// the volumes at shutdown.
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"

#include <cstdint>

namespace storage {

class FileSystem;
class StorageDevice;

struct StorageOptions {
    framework::EString configFileName = "config.bin";
    framework::EString resourceFileName; // the program file by default
    uint32_t dataSize = 0;               // the start-up option; see DataDeviceSize
};

// Device parameters of the boot.
constexpr uint16_t kDataId = 18681;
constexpr uint16_t kConfigId = 4886;
constexpr uint16_t kResourceId = 49856;
constexpr uint32_t kFlushDelayMs = 1000;

// (dataSize - 0x20000) as an unsigned value, rounded down to 1 KB and kept
// within 0x20000 to 0x100000. ("data.bin" itself is always 2 MB.)
uint32_t DataDeviceSize(uint32_t dataSizeOption);

// The file system, its devices and what the start found.
struct StorageModule;
framework::ModuleSlot<StorageModule>& StorageSlot();

// Creates the file system and each device, mounts it and adds it when the
// mount succeeds; a device that does not mount is deleted and left out.
// `owner` keeps them (what it held before goes first). Returns the number
// of devices mounted.
int InitStorage(framework::ModuleOwner<StorageModule>& owner, const StorageOptions& options,
                framework::AMXSemaphore& boardSemaphore);

// Null before InitStorage and after ShutdownStorage.
FileSystem* FileSystemInstance();
// The mounted device of that name, or null.
StorageDevice* Device(const char* name);

// Whether this start restored or formatted the volume (kept after the
// device itself is gone, until the shutdown).
bool DataInitialised();
bool ConfigInitialised();

// Boot step 28: the resource sections are loaded, the volume goes.
void RemoveResourceDevice();
// Deletes every device (each flushes its host file), then the file system
// and the rest of the owner's module.
void ShutdownStorage(framework::ModuleOwner<StorageModule>& owner);

} // namespace storage
