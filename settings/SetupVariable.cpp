#include "settings/SetupVariable.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/FormatFlags.h"
#include "framework/MemoryArchive.h"
#include "framework/TextOutput.h"
#include "settings/ReplyPrefix.h"
#include "settings/SetupVariableList.h"

#include <string>
#include <vector>

namespace settings {

namespace {
// Guards variables that belong to no list.
framework::AMXSemaphore& LonelySemaphore() {
    static framework::AMXSemaphore semaphore("SVar", framework::AMXSemaphore::kResource);
    return semaphore;
}
} // namespace

// loadMember asks this before it creates an object and casts it to SetupVariable; EnumPair is
// excluded because it is not one.
bool IsVariableClass(uint16_t classId) {
    switch (classId) {
    case classid::kBoolean:
    case classid::kInteger:
    case classid::kFloat:
    case classid::kFloatWarn:
    case classid::kEnum:
    case classid::kString:
        return true;
    default:
        return false;
    }
}

// The owner is fixed here, so the list must be made current before its variables are created.
SetupVariable::SetupVariable() : owner_(SetupVariableList::Current()) {}

SetupVariable::~SetupVariable() {
    // Takes the variable out of the changed list, which would otherwise keep a dangling pointer
    // for the next save.
    if (owner_) owner_->Forget(this);
}

framework::AMXSemaphore& SetupVariable::Lock() const {
    return owner_ ? owner_->Semaphore() : LonelySemaphore();
}

void SetupVariable::SetChangeHandler(ChangeHandler handler) {
    framework::SemaphoreLock lock(Lock());
    handler_ = std::move(handler);
}

void SetupVariable::AddChangeHandler(ChangeHandler handler) {
    framework::SemaphoreLock lock(Lock());
    if (!handler_) {
        handler_ = std::move(handler);
        return;
    }
    handler_ = [first = std::move(handler_), then = std::move(handler)] {
        first();
        if (then) then();
    };
}

bool SetupVariable::Change(const std::function<bool()>& apply) {
    ChangeHandler handler;
    {
        framework::SemaphoreLock lock(Lock());
        if (!apply()) return false;
        if (owner_) owner_->NoteChange(this);
        handler = handler_;
    }
    if (handler) handler();
    return true;
}

const framework::EString& SetupVariable::FormName(uint32_t flags) const {
    return (flags & framework::fmtflags::kRemoteForm) ? PrimaryName() : Name(flags);
}

// Built in a buffer of the calling thread that keeps its room.
void SetupVariable::Print(framework::TextOutput& channel, uint32_t flags) const {
    thread_local std::string line;
    line.clear();
    if (flags & framework::fmtflags::kRemoteForm)
        line.append("V ");
    else
        AppendReplyPrefix('V', line);
    const framework::EString text = Describe(flags | framework::fmtflags::kForcePrimary);
    line.append(text.c_str(), static_cast<size_t>(text.Length()));
    line.append("\r\n");
    channel.Write(line.data(), static_cast<int>(line.size()));
}

void SetupVariable::Serialize(framework::Archive& archive) {
    if (archive.Mode() & framework::Archive::kCreateMembers) {
        framework::NamedObject::Serialize(archive);
        if (archive.IsStoring()) {
            archive.WriteU16(level_);
            return;
        }
        level_ = archive.ReadU16();
        LoadDefinitionFields(archive);
        return;
    }
    if (archive.IsStoring()) {
        StoreValueRecord(archive);
        return;
    }
    const int size = archive.ReadU16();
    archive.ReadU16(); // the ID: the caller found this variable by it
    if (archive.HasError() || size < kHeaderSize) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size - kHeaderSize));
    if (archive.ReadBytes(bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(bytes.size()))
        return;
    framework::MemoryArchive value(std::move(bytes));
    LoadValueRecord(value, size);
}

void SetupVariable::StoreValueRecord(framework::Archive& archive) const {
    framework::SemaphoreLock lock(Lock());
    archive.WriteU16(static_cast<uint16_t>(ValueRecordSize()));
    archive.WriteU16(Id());
    StoreValue(archive);
}

bool SetupVariable::LoadValueRecord(framework::MemoryArchive& value, int recordSize) {
    framework::SemaphoreLock lock(Lock());
    value.SetMode(0);
    return LoadValue(value, recordSize - kHeaderSize);
}

EnumPair::EnumPair() {
    SetClassId(classid::kEnumPair);
}

EnumPair::EnumPair(const framework::EString& name, uint16_t id) : framework::NamedObject(name, id) {
    SetClassId(classid::kEnumPair);
}

} // namespace settings
