/*
 * Builds the list of configuration lines and turns each into text. BuildConfigDescList decides
 * once which lines exist and in what order; Describe later produces the text, through the line's
 * text function where it has one and otherwise by looking up its text ID. Values of other modules
 * come through the shared hook table, so the hooks that decide on lines must be set before the
 * list is built.
 */
#include "storage/ConfigDesc.h"

#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/NamedObjectList.h"
#include "framework/TextLookup.h"

namespace storage {

ConfigDescHooks& ConfigDescHookTable() {
    static ConfigDescHooks hooks;
    return hooks;
}

namespace {

EString textWith(const ConfigDesc& line, uint32_t flags, const EString& value) {
    EString out;
    FormatText(out, line.Id(), flags, value);
    return out;
}

EString serialNumberText(const ConfigDesc& line, uint32_t flags) {
    const auto& hook = ConfigDescHookTable().serialNumber;
    return textWith(line, flags, hook ? hook() : EString());
}

EString libraryText(const ConfigDesc& line, uint32_t flags) {
    return textWith(line, flags, VersionText());
}

EString boardText(const ConfigDesc& line, uint32_t flags) {
    return textWith(line, flags, OsNameText());
}

EString factoryDateText(const ConfigDesc& line, uint32_t flags) {
    DateTime date;
    const auto& hook = ConfigDescHookTable().factoryDate;
    // Without a hook the default-constructed date is printed. The hook's result can be ignored
    // because the line is added only after it reported a date.
    if (hook) hook(date);
    return textWith(line, flags, date.DateText(2, flags));
}

} // namespace

void BuildConfigDescList(NamedObjectList& list) {
    const ConfigDescHooks& hooks = ConfigDescHookTable();
    int line = 0;
    auto add = [&](uint16_t id, ConfigDesc::TextFunction text = nullptr) {
        list.Add(new ConfigDesc(id, line++, std::move(text)));
    };
    add(kTextProduct);
    add(kTextPartNumber);
    add(kTextSerialNumber, serialNumberText);
    add(kTextSoftwareRev);
    add(kTextLibraryRev, libraryText);
    add(kTextDebugBuild);
    // Chosen at build time; a missing hook or a value other than 1 gives the PC text.
    add(hooks.cpuType && hooks.cpuType() == 1 ? kTextBoardPc104 : kTextBoardPc, boardText);
    DateTime date;
    if (hooks.factoryDate && hooks.factoryDate(date)) add(kTextFactorySaved, factoryDateText);
    add(kTextSupport);
}

} // namespace storage

ConfigDesc::ConfigDesc() {
    SetClassId(kClassId);
}

ConfigDesc::ConfigDesc(uint16_t textId, int lineNumber, TextFunction text)
    : NamedObject(EString(), textId), line_(lineNumber), text_(std::move(text)) {
    SetClassId(kClassId);
}

EString ConfigDesc::Describe(uint32_t flags) const {
    EString out;
    if (flags & 0x0001) {
        const auto& hook = storage::ConfigDescHookTable().replyPrefix;
        Format(out, "%SCONFIG[%d]=", hook ? hook('V') : EString(), line_);
    }
    out += text_ ? text_(*this, flags) : LookupText(Id(), flags);
    return out;
}
