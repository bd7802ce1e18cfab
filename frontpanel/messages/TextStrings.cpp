/*
 * Loads the text table and answers lookups by ID, both directly and through the hook installed for
 * the formatter. A load drops the old table, fills and indexes a new one, and only then publishes
 * it. The global pointer owns the table while the hook holds a plain pointer to it, so the two
 * must change together. A reference from FindText into the table is good only until the next load
 * or shutdown.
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

ETextString::ETextString() {
    SetClassId(kClassId);
}

ETextString::ETextString(const char* text, uint16_t id) : NamedObject(text, id) {
    SetClassId(kClassId);
}

namespace messages {
namespace {

// The loaded list and a sorted (ID, text) index of its own: the table never
// changes after loading, so lookups need no lock once it is published.
struct TextTable {
    NamedObjectList list;
    std::vector<std::pair<uint16_t, const ETextString*>> byId;

    // Runs once per table, as a second call would append every entry again. The stable sort keeps
    // list order among equal IDs, so Find returns the first of them.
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
        // The search stops at the first ID not below the wanted one. With IDs 5 and 9, a search
        // for 7 lands on 9, and the equality test turns that into null.
        auto it = std::lower_bound(byId.begin(), byId.end(), id,
                                   [](const auto& e, uint16_t key) { return e.first < key; });
        return it != byId.end() && it->first == id ? it->second : nullptr;
    }
};

std::unique_ptr<TextTable> gTable;

const ETextString& Invalid() {
    // Built on first use and never deleted, so a reference to it outlives every table.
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

void Publish(std::unique_ptr<TextTable> table) {
    table->Index();
    // The object stays at the same address when ownership moves to gTable, so the hook's pointer
    // remains good.
    InstallTextLookup(&Lookup, table.get());
    gTable = std::move(table);
}

} // namespace

void RegisterTextStringClass() {
    RegisterClass(ETextString::kClassId, "ETextString", &MakeObject<ETextString>);
}

bool LoadTextStrings(Archive& archive) {
    RegisterTextStringClass();
    ShutdownTextStrings();
    auto table = std::make_unique<TextTable>();
    archive.SetMode(Archive::kCreateMembers);
    table->list.Serialize(archive);
    const bool ok = !archive.HasError() && table->list.Count() > 0;
    // The table is published even after a failed read; the result only tells the caller about it.
    Publish(std::move(table));
    return ok;
}

bool InitTextStrings(FileSystem* fs) {
    RegisterTextStringClass();
    ShutdownTextStrings();
    auto table = std::make_unique<TextTable>();
    const bool ok =
        fs != nullptr && storage::LoadList(table->list, *fs, EString("RESOURCE/Text Strings"),
                                           NamedObjectList::kIdIndex);
    Publish(std::move(table));
    // The count reads the published index, so it must follow Publish. A list without any
    // ETextString also counts as a failure.
    return ok && TextStringCount() > 0;
}

const ETextString& FindText(uint16_t id) {
    const ETextString* t = gTable ? gTable->Find(id) : nullptr;
    return t ? *t : Invalid();
}

EString Text(uint16_t id, uint32_t nameFlags) {
    return FindText(id).Name(nameFlags);
}

int TextStringCount() {
    return gTable ? static_cast<int>(gTable->byId.size()) : 0;
}

void ShutdownTextStrings() {
    // The hook goes first because it points to the table that the reset frees.
    InstallTextLookup(nullptr, nullptr);
    gTable.reset();
}

} // namespace messages
