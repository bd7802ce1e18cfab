// SetupVariableList: every setup variable of the instrument, with the "SVar"
// semaphore, the changed list, the 2 s save timer and the values record.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/AMXTimer.h"
#include "framework/NamedObjectList.h"
#include "settings/SetupVariable.h"
#include "settings/ValueStore.h"

#include <functional>
#include <memory>
#include <vector>

namespace settings {

class SetupVariableList : public framework::NamedObjectList {
public:
    static constexpr uint16_t kClassId = 24180;
    static constexpr uint32_t kSaveDelayMs = 2000;
    // Level filter flags: up to level 101, up to level 102.
    static constexpr uint32_t kShowAdvanced = 0x0080;
    static constexpr uint32_t kShowFactory = 0x0040;

    // `values` holds "CONFIG/N480 Vars-2"; null keeps values in memory only.
    explicit SetupVariableList(std::unique_ptr<ValueStore> values);
    ~SetupVariableList() override;

    // The list new variables attach to (set while definitions load).
    static SetupVariableList* Current();
    static void SetCurrent(SetupVariableList* list);

    // = LoadDefinitions from a definitions archive (mode 2).
    void Serialize(framework::Archive& archive) override;
    // Loads the definitions and builds the name and ID indexes.
    void LoadDefinitions(framework::Archive& archive);
    void LoadValues();
    // Writes the changed variables' values; false when the store failed.
    bool SaveValues();

    void Print(framework::TextOutput& channel, uint32_t flags) const override;
    void PrintItems(framework::DoubleListIterator& iterator, framework::TextOutput& channel,
                    uint32_t flags) const override;
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    SetupVariable* FindVariable(uint16_t id) const;
    SetupVariable* FindVariable(const framework::EString& name) const;
    template <typename T> T* Find(uint16_t id) const {
        SetupVariable* v = FindVariable(id);
        return v && v->ClassId() == T::kClassId ? static_cast<T*>(v) : nullptr;
    }
    // Installs the handler of the variable with this ID; null if absent.
    SetupVariable* AttachHandler(uint16_t id, SetupVariable::ChangeHandler handler);

    // The highest level the flags show.
    static int MaxLevel(uint32_t flags);

    framework::AMXSemaphore& Semaphore() { return semaphore_; }
    // Called by a variable under "SVar" after its value changed.
    void NoteChange(SetupVariable* variable);
    // Called when a variable is destroyed.
    void Forget(SetupVariable* variable);
    // A copy of the changed list, in record order.
    std::vector<SetupVariable*> ChangedList();
    ValueStore* Store() const { return values_.get(); }
    bool SavePending() const { return timer_.IsArmed(); }
    // Runs after every save attempt on the saving task (tests, diagnostics).
    void SetSaveObserver(std::function<void(bool ok)> observer);

private:
    bool LoadMember(framework::Archive& archive);
    void ApplyRecord(framework::MemoryArchive& record);
    void ApplyValue(framework::MemoryArchive& record, int size, uint16_t id);
    bool InChanged(const SetupVariable* variable) const;

    framework::AMXSemaphore semaphore_;
    framework::AMXTimer timer_;
    std::vector<SetupVariable*> changed_; // not owned: the list owns them
    std::unique_ptr<ValueStore> values_;
    std::function<void(bool)> saveObserver_;
};

} // namespace settings
