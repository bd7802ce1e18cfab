// RootObject: the base of every framework object, with its 16-bit class id
// (the type tag of stored objects) and the fixed virtual operations.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace framework {

class Archive;
class TextOutput;
class EditContext;

class RootObject {
public:
    RootObject() = default;
    RootObject(const RootObject&) = default;
    RootObject& operator=(const RootObject&) = default;
    virtual ~RootObject();

    virtual EString Describe(uint32_t flags) const;
    // Describe with 0x0001 added, then CR LF, written to the channel.
    virtual void Print(TextOutput& channel, uint32_t flags) const;
    virtual void Serialize(Archive& archive);
    virtual bool CanEdit() const { return false; }
    virtual EString EditLabel() const; // text 10108 "EDIT"
    virtual bool Edit(EditContext* context, uint32_t flags);

    uint16_t ClassId() const { return static_cast<uint16_t>(classId_); }

protected:
    void SetClassId(uint16_t id) { classId_ = id; }

private:
    uint32_t classId_ = 0;
};

} // namespace framework
