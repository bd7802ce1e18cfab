/*
 * Loads the fixed texts into a table sorted by ID and answers lookups from it, both through
 * FindText and Text and through the hook given to the framework's text lookup. Loading fills a
 * private TextTable; Publish then indexes and installs it, after which it is only read. A failed
 * load is published as well, and FindText falls back to one shared INVALID object for an ID
 * without an entry.
 */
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

namespace frontpanel {

ETextString::ETextString() {
    SetClassId(kClassId);
}

ETextString::ETextString(const char* text, uint16_t id) : framework::NamedObject(text, id) {
    SetClassId(kClassId);
}

namespace messages {

// The loaded list and a sorted (ID, text) index of its own: the table never
// changes after loading, so lookups need no lock once it is published.
struct TextTable {
    framework::NamedObjectList list;
    std::vector<std::pair<uint16_t, const ETextString*>> byId;

    // Members of another class are left out, so byId can be shorter than the list. The stable sort
    // keeps duplicate IDs in loading order: IDs 7, 3, 7 become 3, 7, 7, and Find(7) returns the 7
    // loaded first.
    void Index() {
        for (framework::RootObject* m : list.Members())
            if (m->ClassId() == ETextString::kClassId) {
                auto* t = static_cast<const ETextString*>(m);
                byId.emplace_back(t->Id(), t);
            }
        std::stable_sort(byId.begin(), byId.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    const ETextString* Find(uint16_t id) const {
        // The search stops at the first ID not below `id`, hence the equality test: with 3 and 7
        // in the table, 5 lands on 7 and gives null.
        auto it = std::lower_bound(byId.begin(), byId.end(), id,
                                   [](const auto& e, uint16_t key) { return e.first < key; });
        return it != byId.end() && it->first == id ? it->second : nullptr;
    }
};

namespace {

constinit framework::ModuleSlot<TextTable> gSlot;

const ETextString& Invalid() {
    // Created at first use and never deleted, so references to it stay valid until the program
    // ends. Both names are set, so either language reads INVALID.
    static const ETextString* invalid = [] {
        auto* t = new ETextString("INVALID", 0);
        t->SetAlternateName(framework::EString("INVALID"));
        return t;
    }();
    return *invalid;
}

bool Lookup(void* context, uint16_t id, uint32_t nameFlags, framework::EString& out) {
    const ETextString* t = static_cast<const TextTable*>(context)->Find(id);
    if (!t) return false;
    out = t->Name(nameFlags);
    return true;
}

void Publish(framework::ModuleOwner<TextTable>& owner, std::unique_ptr<TextTable> table) {
    // Indexed before it is installed, because readers take no lock.
    table->Index();
    framework::InstallTextLookup(&Lookup, &owner.Install(std::move(table)));
}

} // namespace

void RegisterTextStringClass() {
    framework::RegisterClass(ETextString::kClassId, "ETextString",
                             &framework::MakeObject<ETextString>);
}

bool LoadTextStrings(framework::ModuleOwner<TextTable>& owner, framework::Archive& archive) {
    RegisterTextStringClass();
    ShutdownTextStrings(owner);
    auto table = std::make_unique<TextTable>();
    archive.SetMode(framework::Archive::kCreateMembers);
    table->list.Serialize(archive);
    // Taken before Publish, since the move leaves `table` null.
    const bool ok = !archive.HasError() && table->list.Count() > 0;
    Publish(owner, std::move(table));
    return ok;
}

bool InitTextStrings(framework::ModuleOwner<TextTable>& owner, storage::FileSystem* fs) {
    RegisterTextStringClass();
    ShutdownTextStrings(owner);
    auto table = std::make_unique<TextTable>();
    const bool ok = fs != nullptr &&
                    storage::LoadList(table->list, *fs, framework::EString("RESOURCE/Text Strings"),
                                      framework::NamedObjectList::kIdIndex);
    Publish(owner, std::move(table));
    return ok && TextStringCount() > 0;
}

framework::ModuleSlot<TextTable>& TextsSlot() {
    return gSlot;
}

// A reference to a found text ends with the table, so it must not be kept across
// ShutdownTextStrings or a reload.
const ETextString& FindText(uint16_t id) {
    const TextTable* table = gSlot.Get();
    const ETextString* t = table ? table->Find(id) : nullptr;
    return t ? *t : Invalid();
}

framework::EString Text(uint16_t id, uint32_t nameFlags) {
    return FindText(id).Name(nameFlags);
}

int TextStringCount() {
    const TextTable* table = gSlot.Get();
    return table ? static_cast<int>(table->byId.size()) : 0;
}

void ShutdownTextStrings(framework::ModuleOwner<TextTable>& owner) {
    // The hook holds a bare pointer to the table, so it goes before the table is deleted.
    framework::InstallTextLookup(nullptr, nullptr);
    owner.Reset();
}

} // namespace messages

} // namespace frontpanel
