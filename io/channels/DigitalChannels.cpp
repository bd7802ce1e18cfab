#include "io/channels/DigitalChannels.h"

#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "io/channels/ChannelTexts.h"

namespace io {

namespace {

uint8_t LevelBit(int activeLevel) {
    return activeLevel != 0 ? 1 : 0;
}
bool ValidBank(int bank) {
    return bank == 0 || bank == 1;
}

} // namespace

DigInChannel::DigInChannel(const framework::EString& name, uint32_t flags, int activeLevel)
    : IOChannel(name, 0, flags), activeLevel_(LevelBit(activeLevel)) {}

framework::EString DigInChannel::Describe(uint32_t flags) const {
    const bool on = const_cast<DigInChannel*>(this)->readState(false);
    framework::EString out;
    framework::FormatText(out, ids::text::kDigitalInputFormat, flags, Name(flags), text::OnOff(on),
                          flags);
    return out;
}

// The access lock is dropped around the hardware read so that a slow read does not block other
// users. The read bracket stays open until lastState_ is stored, so a later read cannot be
// overwritten by an earlier one. Bit 0 with active level 0 gives ON.
bool DigInChannel::readState(bool force) {
    uint8_t active;
    {
        ChannelLock hold(*this);
        if (!force && hold_ != 0) return lastState_ != 0;
        active = activeLevel_;
    }
    beginHardwareRead();
    const bool bit = readHardwareBit();
    bool state;
    {
        ChannelLock hold(*this);
        lastState_ = (bit ? 1 : 0) == active ? 1 : 0;
        state = lastState_ != 0;
    }
    endHardwareRead();
    return state;
}

void DigInChannel::selectSource(int hold) {
    ChannelLock lock(*this);
    hold_ = hold;
}

int DigInChannel::Hold() const {
    ChannelLock lock(*this);
    return hold_;
}

int DigInChannel::ActiveLevel() const {
    ChannelLock lock(*this);
    return activeLevel_;
}

DigOutChannel::DigOutChannel(const framework::EString& name, uint32_t flags, int activeLevel)
    : IOChannel(name, 0, flags), activeLevel_(LevelBit(activeLevel)) {}

framework::EString DigOutChannel::EditLabel() const {
    return framework::LookupText(text::OnOff(CurrentState()), 0);
}

framework::EString DigOutChannel::Describe(uint32_t flags) const {
    framework::EString out;
    framework::FormatText(out, ids::text::kDigitalOutputFormat, flags, Name(flags),
                          text::OnOff(CurrentState()), flags);
    return out;
}

void DigOutChannel::WriteSelectedLocked() {
    writeHardwareBit(state_[selected_] == activeLevel_);
    written_ = 1;
}

void DigOutChannel::setState(bool value, int bank, bool force) {
    if (!ValidBank(bank)) return;
    ChannelLock hold(*this);
    const uint8_t v = value ? 1 : 0;
    if (!force && written_ != 0 && state_[bank] == v) return;
    state_[bank] = v;
    if (bank == selected_) WriteSelectedLocked();
}

void DigOutChannel::selectSource(int bank) {
    if (!ValidBank(bank)) return;
    ChannelLock hold(*this);
    if (written_ != 0 && bank == selected_) return;
    selected_ = bank;
    WriteSelectedLocked();
}

bool DigOutChannel::stateOfBank(int bank) const {
    if (!ValidBank(bank)) return false;
    ChannelLock hold(*this);
    return state_[bank] != 0;
}

bool DigOutChannel::CurrentState() const {
    ChannelLock hold(*this);
    return state_[selected_] != 0;
}

int DigOutChannel::selectedBank() const {
    ChannelLock hold(*this);
    return selected_;
}

int DigOutChannel::ActiveLevel() const {
    ChannelLock hold(*this);
    return activeLevel_;
}

bool DigOutChannel::Written() const {
    ChannelLock hold(*this);
    return written_ != 0;
}

} // namespace io
