// NamedObject: a RootObject with a primary name, an alternate name (second
// display language or label) and a 16-bit ID that identifies it in its list.
#pragma once

#include "framework/RootObject.h"

namespace framework {

class NamedObject : public RootObject {
public:
    static constexpr uint16_t kClassId = 4757;

    NamedObject();
    NamedObject(const char* name, uint16_t id);
    NamedObject(const EString& name, uint16_t id);
    NamedObject(const EString& name, const EString& alternate, uint16_t id);
    NamedObject(const NamedObject& other);
    NamedObject& operator=(const NamedObject& other);
    ~NamedObject() override;

    EString Describe(uint32_t flags) const override; // the chosen name
    void Serialize(Archive& archive) override;
    virtual int Level() const { return 100; }

    // Name choice: the primary name unless the flags (or, when they carry no
    // name-choice bit, the process-wide default) ask for a non-empty alternate.
    const EString& Name(uint32_t flags) const;
    void SetName(const EString& name, uint32_t flags);
    const EString& PrimaryName() const { return name_; }
    const EString& AlternateName() const { return alternate_; }
    void SetPrimaryName(const EString& name);
    void SetAlternateName(const EString& name);
    uint16_t Id() const { return static_cast<uint16_t>(id_); }
    void SetId(uint16_t id);

    // Resolves flags without a name-choice bit to the process-wide default.
    static uint32_t EffectiveNameFlags(uint32_t flags);
    static bool ChoosesPrimary(uint32_t flags);
    // Advances whenever any object's name or ID changes; indexes built at an
    // older epoch are not trusted.
    static uint32_t NameEpoch();

private:
    EString name_;
    EString alternate_;
    uint32_t id_ = 0;
};

} // namespace framework
