// The text-string table: every fixed text of the instrument, looked up by ID.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "framework/NamedObject.h"
#include "framework/NamedObjectList.h"
#include "storage/Forward.h"

#include <cstdint>

namespace frontpanel {

// One text: the primary name is the text, the alternate name its
// second-language form, the ID its key.
class ETextString : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 46168;

    ETextString();
    ETextString(const char* text, uint16_t id);
};

namespace messages {

struct TextTable; // the loaded texts by ID

// Registers ETextString with the class registry.
void RegisterTextStringClass();

// Boot step 2: loads "RESOURCE/Text Strings" and installs the lookup that
// the formatter's %T and LookupText use. False when the section is missing
// or damaged (every text then reads "INVALID"). `owner` keeps the table.
bool InitTextStrings(framework::ModuleOwner<TextTable>& owner, storage::FileSystem* fs);
// The same from a stored list image (tests, tools).
bool LoadTextStrings(framework::ModuleOwner<TextTable>& owner, framework::Archive& archive);
// Where the table is installed; the functions below read it.
framework::ModuleSlot<TextTable>& TextsSlot();

// The text of `id` by the name-choice flags; the fallback object's
// "INVALID" for an ID the table does not hold.
const ETextString& FindText(uint16_t id);
framework::EString Text(uint16_t id, uint32_t nameFlags);
int TextStringCount();

// Removes the lookup, then lets the owner's table go (end of the run, tests).
void ShutdownTextStrings(framework::ModuleOwner<TextTable>& owner);

} // namespace messages

} // namespace frontpanel
