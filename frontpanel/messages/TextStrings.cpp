#include "frontpanel/messages/TextStrings.h"

#include "framework/Archive.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "storage/LoadList.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

ETextString::ETextString() {
    SetClassId(kClassId);
}

ETextString::ETextString(const char* text, uint16_t id) : NamedObject(text, id) {
    SetClassId(kClassId);
}

namespace messages {

// The loaded list and a sorted (ID, text) index of its own: the table never
// changes after loading, so lookups need no lock once it is published.
struct TextTable {
    NamedObjectList list;
    std::vector<std::pair<uint16_t, const ETextString*>> byId;

    void Index() {
        for (RootObject* m : list.Members())
            if (m->ClassId() == ETextString::kClassId) {
                auto* t = static_cast<const ETextString*>(m);
                byId.emplace_back(t->Id(), t);
            }
        std::stable_sort(byId.begin(), byId.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    const ETextString* Find(uint16_t id) const {
        auto it = std::lower_bound(byId.begin(), byId.end(), id,
                                   [](const auto& e, uint16_t key) { return e.first < key; });
        return it != byId.end() && it->first == id ? it->second : nullptr;
    }
};

namespace {

constinit ModuleSlot<TextTable> gSlot;

const ETextString& Invalid() {
    static const ETextString* invalid = [] {
        auto* t = new ETextString("INVALID", 0);
        t->SetAlternateName(EString("INVALID"));
        return t;
    }();
    return *invalid;
}

bool Lookup(void* context, uint16_t id, uint32_t nameFlags, EString& out) {
    const ETextString* t = static_cast<const TextTable*>(context)->Find(id);
    if (!t) return false;
    out = t->Name(nameFlags);
    return true;
}

void Publish(ModuleOwner<TextTable>& owner, std::unique_ptr<TextTable> table) {
    table->Index();
    InstallTextLookup(&Lookup, &owner.Install(std::move(table)));
}

} // namespace

void RegisterTextStringClass() {
    RegisterClass(ETextString::kClassId, "ETextString", &MakeObject<ETextString>);
}

bool LoadTextStrings(ModuleOwner<TextTable>& owner, Archive& archive) {
    RegisterTextStringClass();
    ShutdownTextStrings(owner);
    auto table = std::make_unique<TextTable>();
    archive.SetMode(Archive::kCreateMembers);
    table->list.Serialize(archive);
    const bool ok = !archive.HasError() && table->list.Count() > 0;
    Publish(owner, std::move(table));
    return ok;
}

bool InitTextStrings(ModuleOwner<TextTable>& owner, FileSystem* fs) {
    RegisterTextStringClass();
    ShutdownTextStrings(owner);
    auto table = std::make_unique<TextTable>();
    const bool ok =
        fs != nullptr && storage::LoadList(table->list, *fs, EString("RESOURCE/Text Strings"),
                                           NamedObjectList::kIdIndex);
    Publish(owner, std::move(table));
    return ok && TextStringCount() > 0;
}

ModuleSlot<TextTable>& TextsSlot() {
    return gSlot;
}

const ETextString& FindText(uint16_t id) {
    const TextTable* table = gSlot.Get();
    const ETextString* t = table ? table->Find(id) : nullptr;
    return t ? *t : Invalid();
}

EString Text(uint16_t id, uint32_t nameFlags) {
    return FindText(id).Name(nameFlags);
}

int TextStringCount() {
    const TextTable* table = gSlot.Get();
    return table ? static_cast<int>(table->byId.size()) : 0;
}

void ShutdownTextStrings(ModuleOwner<TextTable>& owner) {
    InstallTextLookup(nullptr, nullptr);
    owner.Reset();
}

} // namespace messages
