// The six concrete setup-variable classes: boolean, integer, float, float
// with a warning band, enumeration and string.
#pragma once

#include "ids/TextStrings.h"

#include "framework/NamedObjectList.h"
#include "settings/SetupVariable.h"

namespace settings {

class BooleanVariable : public SetupVariable {
public:
    static constexpr uint16_t kClassId = classid::kBoolean;
    BooleanVariable();

    framework::EString Describe(uint32_t flags) const override;
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    int ValueRecordSize() const override { return 6; }

    bool Value() const;
    framework::EString ValueText() const;
    const framework::EString& FalseText() const { return falseText_; }
    const framework::EString& TrueText() const { return trueText_; }
    void SetBool(bool value);
    // Case-insensitive match of the false or true text; false otherwise.
    bool SetBoolByText(const framework::EString& text);

protected:
    void LoadDefinitionFields(framework::Archive& archive) override;
    void StoreValue(framework::Archive& archive) const override;
    bool LoadValue(framework::MemoryArchive& value, int valueBytes) override;

private:
    framework::EString falseText_;
    framework::EString trueText_;
    bool value_ = false;
};

class IntegerVariable : public SetupVariable {
public:
    static constexpr uint16_t kClassId = classid::kInteger;
    IntegerVariable();

    framework::EString Describe(uint32_t flags) const override;
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    int ValueRecordSize() const override { return 8; }
    bool DefinitionValid() const override;

    int32_t Value() const;
    int32_t Low() const { return low_; }
    int32_t High() const { return high_; }
    const framework::EString& Units() const { return units_; }
    // Only inside the low and high limits; false otherwise.
    bool SetInt(int32_t value);

protected:
    void LoadDefinitionFields(framework::Archive& archive) override;
    void StoreValue(framework::Archive& archive) const override;
    bool LoadValue(framework::MemoryArchive& value, int valueBytes) override;

private:
    bool InLimits(int32_t v) const { return v >= low_ && v <= high_; }

    framework::EString units_;
    int32_t outerLow_ = 0, outerHigh_ = 0, low_ = 0, high_ = 0, value_ = 0;
};

class FloatVariable : public SetupVariable {
public:
    static constexpr uint16_t kClassId = classid::kFloat;
    FloatVariable();

    framework::EString Describe(uint32_t flags) const override;
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    int ValueRecordSize() const override { return 8; }
    bool DefinitionValid() const override;

    float Value() const;
    float Low() const { return low_; }
    float High() const { return high_; }
    int Precision() const { return precision_; }
    const framework::EString& Units() const { return units_; }
    // Only inside the low and high limits (NaN never is); false otherwise.
    bool SetFloat(float value);

protected:
    void LoadDefinitionFields(framework::Archive& archive) override;
    void StoreValue(framework::Archive& archive) const override;
    bool LoadValue(framework::MemoryArchive& value, int valueBytes) override;
    bool InLimits(float v) const { return v >= low_ && v <= high_; }
    // "%.*f" of a value with this variable's precision.
    framework::EString Text(float v) const;
    float value_ = 0.0f;

private:
    framework::EString units_;
    uint16_t precision_ = 0;
    float outerLow_ = 0, outerHigh_ = 0, low_ = 0, high_ = 0;
};

class FloatWarnVariable : public FloatVariable {
public:
    static constexpr uint16_t kClassId = classid::kFloatWarn;
    FloatWarnVariable();

    framework::EString Describe(uint32_t flags) const override;
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    int ValueRecordSize() const override { return 16; }
    bool DefinitionValid() const override;

    float WarnLow() const;
    float WarnHigh() const;
    // Inside the value's limits and not crossing the other level of the
    // band (low above high is refused).
    bool SetWarnLow(float value);
    bool SetWarnHigh(float value);
    // Both levels at once, for moving a band past its old position.
    bool SetWarnBand(float low, float high);

protected:
    void LoadDefinitionFields(framework::Archive& archive) override;
    void StoreValue(framework::Archive& archive) const override;
    bool LoadValue(framework::MemoryArchive& value, int valueBytes) override;

private:
    bool BandValid(float low, float high) const {
        return InLimits(low) && InLimits(high) && low <= high;
    }
    float warnLow_ = 0.0f, warnHigh_ = 0.0f;
};

class EnumVariable : public SetupVariable {
public:
    static constexpr uint16_t kClassId = classid::kEnum;
    EnumVariable();

    framework::EString Describe(uint32_t flags) const override;
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    int ValueRecordSize() const override { return 6; }
    bool DefinitionValid() const override;

    uint16_t SelectedId() const;
    // The selected choice's name per the flags; empty when none.
    framework::EString SelectedName(uint32_t flags) const;
    // Every choice name per the flags, joined by ",".
    framework::EString ChoiceNames(uint32_t flags) const;
    int LongestChoice() const { return longest_; }
    const framework::NamedObjectList& Choices() const { return choices_; }
    bool SelectPairById(uint16_t id);
    bool SelectPairByName(const framework::EString& name);

protected:
    void LoadDefinitionFields(framework::Archive& archive) override;
    void StoreValue(framework::Archive& archive) const override;
    bool LoadValue(framework::MemoryArchive& value, int valueBytes) override;

private:
    const framework::NamedObject* Selected() const;
    bool LoadChoices(framework::Archive& archive);

    framework::NamedObjectList choices_;
    uint16_t selectedId_ = 0;
    int longest_ = 0;
};

class StringVariable : public SetupVariable {
public:
    static constexpr uint16_t kClassId = classid::kString;
    static constexpr uint16_t kDefaultCharsetText = ids::text::kDefaultCharset;
    static constexpr int kDefaultMaxLength = 100;
    StringVariable();

    framework::EString Describe(uint32_t flags) const override;
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    int ValueRecordSize() const override;

    framework::EString Value() const;
    // Refused when longer than the maximum length or holding a character
    // outside a non-empty character set.
    bool SetString(const framework::EString& text);
    // The character set in use: the text string, or the own set when its
    // text ID is 0.
    framework::EString Charset() const;
    void SetOwnCharset(const framework::EString& charset, uint16_t textId);
    void SetMaxLength(int length) { maxLength_ = length; }

protected:
    void LoadDefinitionFields(framework::Archive& archive) override;
    void StoreValue(framework::Archive& archive) const override;
    bool LoadValue(framework::MemoryArchive& value, int valueBytes) override;

private:
    bool Acceptable(const framework::EString& text) const;

    framework::EString value_;
    framework::EString ownCharset_;
    uint16_t charsetText_ = kDefaultCharsetText;
    int maxLength_ = kDefaultMaxLength;
};

} // namespace settings
