#include "framework/NamedObject.h"

#include "framework/Archive.h"
#include "framework/FormatFlags.h"
#include "framework/ObjectFramework.h"

#include <atomic>

namespace framework {

namespace {
std::atomic<uint32_t>& Epoch() {
    static std::atomic<uint32_t> epoch{0};
    return epoch;
}
void Touch() {
    // Relaxed order makes the count atomic but does not order the name or ID written before it for
    // other threads.
    Epoch().fetch_add(1, std::memory_order_relaxed);
}
} // namespace

uint32_t NamedObject::NameEpoch() {
    return Epoch().load(std::memory_order_relaxed);
}

NamedObject::NamedObject() {
    SetClassId(kClassId);
}

NamedObject::NamedObject(const char* name, uint16_t id) : name_(name), id_(id) {
    SetClassId(kClassId);
}

NamedObject::NamedObject(const EString& name, uint16_t id) : name_(name), id_(id) {
    SetClassId(kClassId);
}

NamedObject::NamedObject(const EString& name, const EString& alternate, uint16_t id)
    : name_(name), alternate_(alternate), id_(id) {
    SetClassId(kClassId);
}

// No epoch change is needed: a new object is in no index yet.
NamedObject::NamedObject(const NamedObject& other)
    : RootObject(other), name_(other.name_), alternate_(other.alternate_), id_(other.id_) {}

// Copies the names and ID only; the RootObject part of the target stays as it is.
NamedObject& NamedObject::operator=(const NamedObject& other) {
    if (this != &other) {
        name_ = other.name_;
        alternate_ = other.alternate_;
        id_ = other.id_;
        Touch();
    }
    return *this;
}

NamedObject::~NamedObject() {
    SetClassId(kClassId);
}

uint32_t NamedObject::EffectiveNameFlags(uint32_t flags) {
    return (flags & fmtflags::kNameChoiceMask) ? flags : DefaultNameChoice();
}

bool NamedObject::ChoosesPrimary(uint32_t flags) {
    const uint32_t f = EffectiveNameFlags(flags);
    // The force bit wins over the alternate bit, and with neither set the primary name is chosen.
    return (f & fmtflags::kForcePrimary) || !(f & fmtflags::kAlternateName);
}

const EString& NamedObject::Name(uint32_t flags) const {
    if (ChoosesPrimary(flags) || alternate_.IsEmpty()) return name_;
    return alternate_;
}

// Writes the chosen name even if the alternate is empty, whereas Name then falls back to the
// primary.
void NamedObject::SetName(const EString& name, uint32_t flags) {
    if (ChoosesPrimary(flags))
        name_ = name;
    else
        alternate_ = name;
    Touch();
}

void NamedObject::SetPrimaryName(const EString& name) {
    name_ = name;
    Touch();
}

void NamedObject::SetAlternateName(const EString& name) {
    alternate_ = name;
    Touch();
}

void NamedObject::SetId(uint16_t id) {
    id_ = id;
    Touch();
}

EString NamedObject::Describe(uint32_t flags) const {
    return Name(flags);
}

void NamedObject::Serialize(Archive& archive) {
    RootObject::Serialize(archive);
    // Both branches must keep the same field order: ID, primary name, alternate name.
    if (archive.IsStoring()) {
        archive.WriteU16(Id());
        archive.WriteString(name_);
        archive.WriteString(alternate_);
    } else {
        id_ = archive.ReadU16();
        archive.ReadString(name_);
        archive.ReadString(alternate_);
        Touch();
    }
}

} // namespace framework
