// The text-string table: every fixed text of the instrument, looked up by ID.
#pragma once

#include "framework/NamedObject.h"
#include "framework/NamedObjectList.h"

#include <cstdint>

class Archive;
class FileSystem;

// One text: the primary name is the text, the alternate name its
// second-language form, the ID its key.
class ETextString : public NamedObject {
public:
    static constexpr uint16_t kClassId = 46168;

    ETextString();
    ETextString(const char* text, uint16_t id);
};

namespace messages {

// Registers ETextString with the class registry.
void RegisterTextStringClass();

// Boot step 2: loads "RESOURCE/Text Strings" and installs the lookup that
// the formatter's %T and LookupText use. False when the section is missing
// or damaged (every text then reads "INVALID").
bool InitTextStrings(FileSystem* fs);
// The same from a stored list image (tests, tools).
bool LoadTextStrings(Archive& archive);

// The text of `id` by the name-choice flags; the fallback object's
// "INVALID" for an ID the table does not hold.
const ETextString& FindText(uint16_t id);
EString Text(uint16_t id, uint32_t nameFlags);
int TextStringCount();

// Removes the lookup and the table (end of the run, tests).
void ShutdownTextStrings();

} // namespace messages
