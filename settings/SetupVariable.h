// SetupVariable: the base of every typed, named, range-limited setting, and
// EnumPair, one choice of an enumeration.
#pragma once

#include "framework/Forward.h"
#include "framework/NamedObject.h"

#include <cstdint>
#include <functional>

namespace settings {

class SetupVariableList;

// The class ids of the stored setup-variable classes.
namespace classid {
constexpr uint16_t kBoolean = 23235;
constexpr uint16_t kInteger = 663;
constexpr uint16_t kFloat = 17919;
constexpr uint16_t kFloatWarn = 32589;
constexpr uint16_t kEnum = 22125;
constexpr uint16_t kString = 25422;
constexpr uint16_t kEnumPair = 32414;
} // namespace classid

// True for the class id of one of the six variable classes.
bool IsVariableClass(uint16_t classId);

class SetupVariable : public framework::NamedObject {
public:
    using ChangeHandler = std::function<void()>;
    static constexpr int kHeaderSize = 4; // u16 size, u16 ID
    static constexpr int kLevelOrdinary = 100;
    static constexpr int kLevelAdvanced = 101;
    static constexpr int kLevelFactory = 102;

    // A new variable belongs to the current list (see SetupVariableList).
    SetupVariable();
    ~SetupVariable() override;

    void Print(framework::TextOutput& channel, uint32_t flags) const override;
    // Mode bit 2: definition (loading reads the class's fields, storing
    // writes the named part and the level only). Mode 1: the value record.
    // Mode 0: reads a value record and applies it when it is valid.
    void Serialize(framework::Archive& archive) override;
    bool CanEdit() const override { return true; }
    int Level() const override { return level_; }

    void SetChangeHandler(ChangeHandler handler);
    // Runs `handler` after the one already set (or alone).
    void AddChangeHandler(ChangeHandler handler);
    SetupVariableList* Owner() const { return owner_; }

    // The value record: header and value.
    void StoreValueRecord(framework::Archive& archive) const;
    // Applies the value bytes of a record of `recordSize` bytes (header
    // included) held by `value`; false (nothing changed) when the size does
    // not fit this variable or the value breaks its limits.
    bool LoadValueRecord(framework::MemoryArchive& value, int recordSize);
    // The record size this variable writes now, header included.
    virtual int ValueRecordSize() const = 0;
    // Whether the loaded definition is consistent (limits ordered, value
    // inside them).
    virtual bool DefinitionValid() const { return level_ >= 100 && level_ <= 102; }
    // The definition could not be read as laid out: the stream is lost.
    bool DefinitionBroken() const { return broken_; }

protected:
    virtual void LoadDefinitionFields(framework::Archive& archive) = 0;
    virtual void StoreValue(framework::Archive& archive) const = 0;
    // Reads the value from exactly the record's value bytes; returns whether
    // it was taken. Called under "SVar".
    virtual bool LoadValue(framework::MemoryArchive& value, int valueBytes) = 0;

    // The semaphore that guards the value ("SVar" of the owner).
    framework::AMXSemaphore& Lock() const;
    // Applies a change: under "SVar" runs `apply`; when it returns true the
    // change is recorded with the owner; then, with "SVar" released, the
    // change handler runs. Returns what `apply` returned.
    bool Change(const std::function<bool()>& apply);
    // The name for the text forms: primary for script lines.
    const framework::EString& FormName(uint32_t flags) const;
    void MarkBroken() { broken_ = true; }

private:
    SetupVariableList* owner_;
    uint16_t level_ = kLevelFactory;
    ChangeHandler handler_;
    bool broken_ = false;
};

// One choice of an EnumVariable: its name is the shown text, its ID the value.
class EnumPair : public framework::NamedObject {
public:
    EnumPair();
    EnumPair(const framework::EString& name, uint16_t id);
};

} // namespace settings
