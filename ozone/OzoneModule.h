// The ozone module's boot entries: the generator (boot step 20) and the
// photometer (step 21), their start, the options they follow and the
// shutdown; and the objects the calibrations and tests reach.
#pragma once

#include "framework/ModuleSlot.h"
#include "io/Forward.h"
#include "ozone/DriveTable.h"
#include "ozone/Photometer.h"
#include "storage/Forward.h"

namespace ozone {

// The generator's and the photometer's state, tasks and controllers.
struct GeneratorModule;
struct PhotometerModule;
framework::ModuleSlot<GeneratorModule>& GeneratorSlot();
framework::ModuleSlot<PhotometerModule>& PhotometerSlot();
struct OzoneOwners {
    framework::ModuleOwner<GeneratorModule> generator{GeneratorSlot()};
    framework::ModuleOwner<PhotometerModule> photometer{PhotometerSlot()};
};

// Boot step 20: "o3gs", "o3gq", "o3tm", the drive table (DATA, then CONFIG,
// then the defaults), the flags, "O3LampTempCont" and the task
// "OzoneGenerator" (not started).
void InitGenerator(OzoneOwners& owners, storage::FileSystem* fs);
// Boot step 21: "sgsm", the step suppression with "CONFIG/N480 STEP-4",
// the flags, "PhLampTempCont", the task "O3SigProcessing" and D PHOTOSTAT.
void InitPhotometer(OzoneOwners& owners, storage::FileSystem* fs);
// Start phase: the tasks and the controllers, the test messages, then
// ApplyOptions.
void StartGenerator();
void StartPhotometer();
// On start and whenever FACTORY_OPT changes.
void ApplyOptions();
// After the kernel has stopped (and tests): tasks, flags, records; the
// owners let both go.
void ShutdownOzone(OzoneOwners& owners);

// Null before the boot steps.
Photometer* PhotometerInstance();
// The table under "o3gs" (calibration run, tests).
void WithDriveTable(const std::function<void(DriveTable& table)>& fn);
// The generator's calibration points under "o3gs".
void WithCalibrationPoints(const std::function<void(io::CalPointList& points)>& fn);
// Stores the calibration points in "CONFIG/N480 O3Pts-4".
bool StoreCalibrationPoints();
// Writes the table to "DATA/N480 O3Csh-4" and, with `config`, to
// "CONFIG/N480 O3Csh-4".
void SaveDriveTable(bool config);
// Reloads it (DATA, then CONFIG); false when neither could be read.
bool ReloadDriveTable();
// The step-suppression settings to "CONFIG/N480 STEP-4".
bool SaveStepConfig();

// Whether gas flows (the flow-active flag of the actions), for the
// ACTIVE_LED indication; and whether the current action is standby.
void SetActionQueries(std::function<bool()> flowActive, std::function<bool()> inStandby);

} // namespace ozone
