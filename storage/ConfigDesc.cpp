/*
 * Builds the configuration description list and turns its lines into text. BuildConfigDescList
 * gives each line a text ID and a number, plus a text function where the value must be looked up.
 * Describe calls that function on each request, so values from the shared hook table are read
 * afresh, while the choice of board line and the presence of the factory-save line are settled
 * when the list is built.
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

framework::EString TextWith(const ConfigDesc& line, uint32_t flags,
                            const framework::EString& value) {
    framework::EString out;
    framework::FormatText(out, line.Id(), flags, value);
    return out;
}

framework::EString SerialNumberText(const ConfigDesc& line, uint32_t flags) {
    const auto& hook = ConfigDescHookTable().serialNumber;
    return TextWith(line, flags, hook ? hook() : framework::EString());
}

framework::EString LibraryText(const ConfigDesc& line, uint32_t flags) {
    return TextWith(line, flags, framework::VersionText());
}

framework::EString BoardText(const ConfigDesc& line, uint32_t flags) {
    return TextWith(line, flags, framework::OsNameText());
}

framework::EString FactoryDateText(const ConfigDesc& line, uint32_t flags) {
    framework::DateTime date;
    const auto& hook = ConfigDescHookTable().factoryDate;
    if (hook) hook(date);
    return TextWith(line, flags, date.DateText(2, flags));
}

} // namespace

void BuildConfigDescList(framework::NamedObjectList& list) {
    const ConfigDescHooks& hooks = ConfigDescHookTable();
    int line = 0;
    // The number advances only when a line is added, so there are no gaps: the support line is 8
    // with a factory date and 7 without.
    auto add = [&](uint16_t id, ConfigDesc::TextFunction text = nullptr) {
        list.Add(new ConfigDesc(id, line++, std::move(text)));
    };
    add(kTextProduct);
    add(kTextPartNumber);
    add(kTextSerialNumber, SerialNumberText);
    add(kTextSoftwareRev);
    add(kTextLibraryRev, LibraryText);
    add(kTextDebugBuild);
    // An empty hook, or a type other than 1, selects the generic PC text.
    add(hooks.cpuType && hooks.cpuType() == 1 ? kTextBoardPc104 : kTextBoardPc, BoardText);
    framework::DateTime date;
    if (hooks.factoryDate && hooks.factoryDate(date)) add(kTextFactorySaved, FactoryDateText);
    add(kTextSupport);
}

ConfigDesc::ConfigDesc() {
    SetClassId(kClassId);
}

ConfigDesc::ConfigDesc(uint16_t textId, int lineNumber, TextFunction text)
    : framework::NamedObject(framework::EString(), textId), line_(lineNumber),
      text_(std::move(text)) {
    SetClassId(kClassId);
}

framework::EString ConfigDesc::Describe(uint32_t flags) const {
    framework::EString out;
    if (flags & 0x0001) {
        const auto& hook = storage::ConfigDescHookTable().replyPrefix;
        framework::Format(out, "%SCONFIG[%d]=", hook ? hook('V') : framework::EString(), line_);
    }
    // A line without a text function shows the text looked up for its own ID.
    out += text_ ? text_(*this, flags) : framework::LookupText(Id(), flags);
    return out;
}

} // namespace storage
