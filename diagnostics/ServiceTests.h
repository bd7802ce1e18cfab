// The service tests that open the front panel's editors and menus: the D/A
// test pattern (ANAOUT), the analog I/O configuration (AIOCFG), the memory
// configuration with its resets and the factory save (MEMCFG), the factory
// options (FACTORYOPT) and the simulated I/O browser (SIMIO).
#pragma once

#include <cstdint>

namespace diagnostics {

class DiagnosticTestList;

// The FACTORY_OPT bits of the editor, in its order, with their labels.
struct FactoryOption {
    uint32_t bit;
    uint16_t textId;
};
extern const FactoryOption kFactoryOptions[10];
constexpr uint32_t kFactoryOptionBits = 0x14FF;
// The option editor over `value`; on ENTR `value` holds the editor's bits
// only. False when cancelled (or without a front panel).
bool EditFactoryOptions(uint32_t& value);

// The memory items' visibility: ERAS needs the service level's browse flag
// 0x0040, SAVE that flag and a configuration storage with a factory copy.
bool MemoryItemVisible(uint16_t itemId, uint32_t browseFlags, bool factoryImage);

// The exit code of a reset from the front panel.
constexpr int kPanelResetExitCode = 10;
// The MEMCFG items: each asks its confirmation, then resets (flags of
// storage::resetflag) and restarts, or saves the factory configuration.
void MemoryAction(uint16_t itemId);

// Gives ANAOUT, AIOCFG, MEMCFG, FACTORYOPT and SIMIO their functions.
void AttachServiceTests(DiagnosticTestList& list);
// The MEMCFG menu's actions and visibility hooks and the analog menus.
void AttachServiceMenus();
// Removes what the lower layers call back into (end of the run).
void DetachServiceMenus();

} // namespace diagnostics
