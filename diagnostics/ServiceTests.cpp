/*
 * Connects the service tests and the memory menu to the front panel, the storage and the I/O
 * modules. AttachServiceTests gives the tests their functions, and AttachServiceMenus hooks the
 * menu items that one of those tests then opens. A single table of memory items drives both the
 * hooks and MemoryAction, so an item's prompt and its reset flags stay together. The browse flags
 * of a test run travel through the menu's context to the visibility rule. Modules are looked up at
 * the time of use, and several paths simply do nothing when one is absent.
 */
#include "diagnostics/ServiceTests.h"

#include "diagnostics/AnalogMenus.h"
#include "diagnostics/Diagnostics.h"
#include "framework/FormatFlags.h"
#include "framework/NamedObjectList.h"
#include "framework/TextLookup.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "ids/TextStrings.h"
#include "io/analog/AnalogModule.h"
#include "io/board/Board.h"
#include "io/sim/SimulatedIOModule.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "storage/FactoryConfig.h"
#include "storage/FileSystem.h"
#include "storage/StorageDevice.h"
#include "storage/StorageModule.h"
#include "storage/StorageStatus.h"
#include "storage/VolumeFormat.h"

namespace diagnostics {
namespace {

namespace menuid = frontpanel::keyboard::menuid;
namespace text = ::ids::text;
using storage::resetflag::kConfig;
using storage::resetflag::kData;
using storage::resetflag::kErase;

constexpr uint32_t kServiceBrowse = 0x0040;
// The two access bits let through to the memory menu; all other flags of the run are dropped.
constexpr uint32_t kAccessFlags = 0x0040 | 0x0080;
constexpr int kAnyLevel = 0x7FFF; // the simulated devices have no levels

// The configuration storage keeps a factory copy to save into.
bool FactoryImage() {
    storage::FileSystem* fs = storage::FileSystemInstance();
    if (!fs) return false;
    // The lock is held until the return, so it covers both the device lookup and the reading of
    // its options.
    storage::FileSystemLock lock(*fs);
    storage::StorageDevice* config = fs->FindDevice("CONFIG");
    return config && (config->VolumeOptions() & storage::volume::kTwoCopies) != 0;
}

void Prompt(uint16_t textId, uint32_t options) {
    if (frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver())
        frontpanel::edit::showPromptText(*kb, textId, options);
}

// Any answer other than kYes counts as a refusal.
bool Confirmed(uint16_t promptId) {
    return frontpanel::keyboard::Confirm(framework::LookupText(promptId, 0), false) ==
           frontpanel::keyboard::answer::kYes;
}

// "SAVE": the marker record, then the factory copy of the configuration.
void SaveFactoryConfiguration() {
    Prompt(text::kSavingFactory, frontpanel::edit::prompt::kClearKeys);
    storage::FileSystem* fs = storage::FileSystemInstance();
    // A missing file system becomes an error status, so the operator still sees the failure text.
    const int st = fs ? storage::SaveFactoryConfiguration(*fs) : storage::kNoDevice;
    Prompt(st == storage::kOk ? text::kFactoryConfigSaved : text::kFactorySaveFailed,
           frontpanel::edit::prompt::kClearKeys | frontpanel::edit::prompt::kPause2s);
}

// One row per menu item. A zero in resetFlags selects the factory save, so a reset row must carry
// at least one flag.
struct MemoryItem {
    uint16_t itemId;
    uint16_t promptId;
    uint32_t resetFlags; // 0: the factory save
};

constexpr MemoryItem kMemoryItems[] = {
    {menuid::kItemMemoryData, text::kResetDataPrompt, kData},
    {menuid::kItemMemoryCfg, text::kResetConfigPrompt, kConfig},
    {menuid::kItemMemoryDataAndConfig, text::kResetBothPrompt, kData | kConfig},
    {menuid::kItemMemoryEras, text::kEraseBothPrompt, kData | kConfig | kErase},
    {menuid::kItemMemorySave, text::kSaveFactoryPrompt, 0},
};

// "MEMCFG": the menu with the browse flags of the code entered.
void RunMemoryConfiguration(uint32_t flags) {
    frontpanel::keyboard::RunWithCurrent(menuid::kMenuMemory, 0, flags & kAccessFlags);
}

// "FACTORYOPT": the editor over FACTORY_OPT; the value stored only when
// it changed (its change handler applies the options).
void RunFactoryOptions() {
    settings::SetupVariableList* vars = settings::Variables();
    auto* v = vars ? vars->Find<settings::IntegerVariable>(settings::varid::kFactoryOpt) : nullptr;
    if (!v) return;
    // The editor works on a copy, so a cancelled edit leaves the variable untouched.
    uint32_t value = static_cast<uint32_t>(v->Value());
    if (EditFactoryOptions(value) && static_cast<int32_t>(value) != v->Value())
        v->SetInt(static_cast<int32_t>(value));
}

// The list browses devices it does not own: they leave it before it goes.
class BorrowedList : public framework::NamedObjectList {
public:
    // This destructor runs before those of the base classes, so they find the list already empty.
    ~BorrowedList() override { framework::DoubleList::Clear(); }
};

// "SIMIO": the devices of the simulator device list, each opening its panel.
void RunSimulatedIO() {
    io::sim::SimulatedIOModule* module = io::sim::Module();
    if (!module) return;
    BorrowedList list;
    for (io::AppSimulatedIODevice* device : module->CommandDevices())
        list.Append(device);
    // The iterator refers to the list and is declared after it, so it is destroyed first.
    framework::NamedObjectIterator it(&list, framework::EString(), kAnyLevel, 0);
    list.Browse(it, framework::fmtflags::kBrowseEdit);
}

void RunTestPattern() {
    if (io::analog::AnalogConfig* config = io::analog::Config()) config->RunTestPattern();
}

} // namespace

// The bits combine to 0x14FF, the value of kFactoryOptionBits; a changed row needs that constant
// changed with it. The row order is the order on the screen.
const FactoryOption kFactoryOptions[10] = {
    {0x0004, text::kOptPhotometer},         {0x0002, text::kOptOzoneGenerator},
    {0x0020, text::kOptGeneratorReference}, {0x0008, text::kOptHighConcentration},
    {0x0080, text::kOptDualOutput},         {0x0010, text::kOptHighPressDiluent},
    {0x0040, text::kOptFlowCorrection},     {0x0001, text::kOptPermTube},
    {0x0400, text::kOptSoftwareMaint},      {0x1000, text::kOptMaintSwitch},
};

bool EditFactoryOptions(uint32_t& value) {
    frontpanel::keyboard::KeyboardDriver* kb = frontpanel::keyboard::Driver();
    if (!kb) return false;
    // The array size and the count passed to the editor must both match the ten rows of
    // kFactoryOptions.
    frontpanel::edit::BitItem items[10];
    for (int i = 0; i < 10; ++i)
        items[i] = {kFactoryOptions[i].bit, kFactoryOptions[i].textId, nullptr};
    return frontpanel::edit::editBits(*kb, framework::EString(), value, items, 10,
                                      frontpanel::edit::kBitTextIds);
}

// Flags 0x0080 alone hide both ERAS and SAVE; 0x0040 shows ERAS, and SAVE too if a factory copy
// exists. Items not named here are always visible.
bool MemoryItemVisible(uint16_t itemId, uint32_t browseFlags, bool factoryImage) {
    const bool service = (browseFlags & kServiceBrowse) != 0;
    if (itemId == menuid::kItemMemoryEras) return service;
    if (itemId == menuid::kItemMemorySave) return service && factoryImage;
    return true;
}

// Looks the item up in the table and acts only after a confirmed prompt. An ID without a row does
// nothing.
void MemoryAction(uint16_t itemId) {
    for (const MemoryItem& m : kMemoryItems) {
        if (m.itemId != itemId) continue;
        if (!Confirmed(m.promptId)) return;
        // Zero must be caught here, because the other branch hands the flags to the storage reset.
        if (m.resetFlags == 0)
            SaveFactoryConfiguration();
        else
            io::board::ResetStorage(m.resetFlags, kPanelResetExitCode);
        return;
    }
}

void AttachServiceTests(DiagnosticTestList& list) {
    // The helper refers to the list only during this call; the functions it installs capture
    // nothing. A test missing from the list is skipped.
    auto set = [&list](const char* name, DiagnosticTest::Function f) {
        if (DiagnosticTest* test = list.Find(framework::EString(name)))
            test->SetFunction(std::move(f));
    };
    set("ANAOUT", [](const Reply&, uint32_t) { RunTestPattern(); });
    set("AIOCFG", [](const Reply&, uint32_t flags) { RunAnalogConfiguration(flags); });
    set("MEMCFG", [](const Reply&, uint32_t flags) { RunMemoryConfiguration(flags); });
    set("FACTORYOPT", [](const Reply&, uint32_t) { RunFactoryOptions(); });
    set("SIMIO", [](const Reply&, uint32_t) { RunSimulatedIO(); });
}

void AttachServiceMenus() {
    for (const MemoryItem& m : kMemoryItems) {
        // The ID is copied because both lambdas outlive this loop pass.
        const uint16_t id = m.itemId;
        frontpanel::keyboard::AttachAction(
            id, [id](frontpanel::keyboard::EActionMenuItem&) { MemoryAction(id); });
        frontpanel::keyboard::AttachUpdate(
            menuid::kMenuMemory, id, [id](frontpanel::keyboard::EMenuItem& item) {
                // An item without an owner gets no flags, which hides ERAS and SAVE.
                const uint32_t flags = item.Owner() ? item.Owner()->Context(0) : 0;
                // Only SAVE depends on the factory copy. The short circuit below spares the other
                // items the file system lock at each update.
                const bool needsImage = id == menuid::kItemMemorySave;
                item.SetVisibility(frontpanel::keyboard::ShownIf(
                    MemoryItemVisible(id, flags, needsImage && FactoryImage())));
            });
    }
    AttachAnalogMenus();
}

void DetachServiceMenus() {
    // The memory hooks stay attached; they capture nothing but an item ID.
    DetachAnalogMenus();
}

} // namespace diagnostics
