/*
 * Keeps a list of mode fields keyed by id and displays the one with the highest id. SetMode and
 * ClearMode change the list, choose current_ again and redraw, all under one hold of lock_, so the
 * display follows the list in step. AppModeManager's FormatMode and OutputMode lay the name out
 * and write it to the console.
 */
#include "frontpanel/messages/EModeManager.h"

#include "framework/Format.h"
#include "framework/TextOutput.h"
#include "frontpanel/messages/TextStrings.h"

namespace frontpanel {

namespace messages {

EModeField::EModeField(const framework::EString& primary, const framework::EString& alternate,
                       uint16_t id, bool blink)
    : framework::NamedObject(primary, alternate, id), blink_(blink) {
    SetClassId(kClassId);
}

EModeManager::EModeManager() {
    SetClassId(kClassId);
}

EModeManager::~EModeManager() = default;

void EModeManager::SetMode(const framework::EString& primary, const framework::EString& alternate,
                           uint16_t modeId, bool blink) {
    framework::SemaphoreLock lock(lock_);
    auto* field = static_cast<EModeField*>(fields_.FindById(modeId));
    if (field) {
        field->SetPrimaryName(primary);
        field->SetAlternateName(alternate);
        field->SetBlink(blink);
    } else {
        field = new EModeField(primary, alternate, modeId, blink);
        fields_.Append(field);
    }
    // A lower mode is stored but stays hidden: with 5 current, setting 3 redraws 5, and 3 appears
    // once 5 is cleared.
    if (!current_ || modeId >= current_->Id()) current_ = field;
    RedrawLocked();
}

void EModeManager::SetModeText(uint16_t textId, uint16_t modeId, bool blink) {
    const ETextString& text = FindText(textId);
    SetMode(text.PrimaryName(), text.AlternateName(), modeId, blink);
}

void EModeManager::ClearMode(uint16_t modeId) {
    framework::SemaphoreLock lock(lock_);
    framework::NamedObject* field = fields_.FindById(modeId);
    if (!field) return;
    // Unlinked before the search below, so that the field about to be deleted cannot be chosen
    // again.
    fields_.RemoveItem(static_cast<framework::RootObject*>(field));
    if (field == current_) {
        current_ = nullptr;
        for (EModeField* f : fields_.Members<EModeField>())
            if (!current_ || f->Id() > current_->Id()) current_ = f;
    }
    // Deleted only after current_ has moved on, since the redraw reads current_.
    delete field;
    RedrawLocked();
}

framework::EString EModeManager::CurrentModeName(uint32_t flags) const {
    framework::SemaphoreLock lock(lock_);
    return current_ ? current_->Name(flags) : framework::EString();
}

void EModeManager::RedrawMode() {
    framework::SemaphoreLock lock(lock_);
    RedrawLocked();
}

void EModeManager::RedrawLocked() {
    // The caller must hold lock_. With no mode left the empty name is still formatted and written,
    // which overwrites the old one.
    framework::EString text = FormatMode(current_ ? current_->Name(0) : framework::EString());
    // The blink codes go around the formatted text, so they do not count towards the padding of
    // the name.
    if (current_ && current_->Blink()) text = "\x1b[5m" + text + "\x1b[0m";
    OutputMode(text);
}

framework::EString AppModeManager::FormatMode(const framework::EString& text) {
    return framework::FormatString("\x1b[0;0H\x1b[33m%-10S\x1b[36m", text);
}

void AppModeManager::OutputMode(const framework::EString& text) {
    if (console_) console_->WriteText(text);
}

} // namespace messages

} // namespace frontpanel
