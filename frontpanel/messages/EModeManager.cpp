#include "frontpanel/messages/EModeManager.h"

#include "framework/Format.h"
#include "framework/TextOutput.h"
#include "frontpanel/messages/TextStrings.h"

namespace messages {

EModeField::EModeField(const EString& primary, const EString& alternate, uint16_t id, bool blink)
    : NamedObject(primary, alternate, id), blink_(blink) {
    SetClassId(kClassId);
}

EModeManager::EModeManager() {
    SetClassId(kClassId);
}

EModeManager::~EModeManager() = default;

void EModeManager::SetMode(const EString& primary, const EString& alternate, uint16_t modeId,
                           bool blink) {
    SemaphoreLock lock(lock_);
    auto* field = static_cast<EModeField*>(fields_.FindById(modeId));
    if (field) {
        field->SetPrimaryName(primary);
        field->SetAlternateName(alternate);
        field->SetBlink(blink);
    } else {
        field = new EModeField(primary, alternate, modeId, blink);
        fields_.Append(field);
    }
    if (!current_ || modeId >= current_->Id()) current_ = field;
    RedrawLocked();
}

void EModeManager::SetModeText(uint16_t textId, uint16_t modeId, bool blink) {
    const ETextString& text = FindText(textId);
    SetMode(text.PrimaryName(), text.AlternateName(), modeId, blink);
}

void EModeManager::ClearMode(uint16_t modeId) {
    SemaphoreLock lock(lock_);
    NamedObject* field = fields_.FindById(modeId);
    if (!field) return;
    fields_.RemoveItem(static_cast<RootObject*>(field));
    if (field == current_) {
        current_ = nullptr;
        for (EModeField* f : fields_.Members<EModeField>())
            if (!current_ || f->Id() > current_->Id()) current_ = f;
    }
    delete field;
    RedrawLocked();
}

EString EModeManager::CurrentModeName(uint32_t flags) const {
    SemaphoreLock lock(lock_);
    return current_ ? current_->Name(flags) : EString();
}

void EModeManager::RedrawMode() {
    SemaphoreLock lock(lock_);
    RedrawLocked();
}

void EModeManager::RedrawLocked() {
    EString text = FormatMode(current_ ? current_->Name(0) : EString());
    if (current_ && current_->Blink()) text = "\x1b[5m" + text + "\x1b[0m";
    OutputMode(text);
}

EString AppModeManager::FormatMode(const EString& text) {
    return FormatString("\x1b[0;0H\x1b[33m%-10S\x1b[36m", text);
}

void AppModeManager::OutputMode(const EString& text) {
    if (console_) console_->WriteText(text);
}

} // namespace messages
