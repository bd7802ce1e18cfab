#include "io/channels/AppDigitalChannels.h"

#include "io/board/Board.h"

namespace io {

namespace {

void Take(framework::AMXSemaphore* s) {
    if (s) s->Acquire();
}
void Give(framework::AMXSemaphore* s) {
    if (s) s->Release();
}

} // namespace

DigitalInputChannel::DigitalInputChannel(const framework::EString& name, IODevice* device, int bit,
                                         int activeLevel, uint32_t flags,
                                         ChannelSemaphores semaphores)
    : DigInChannel(name, flags, activeLevel), device_(device), bit_(bit), semaphores_(semaphores) {
    SetClassId(kClassId);
}

void DigitalInputChannel::Lock() const {
    Take(semaphores_.access);
}
void DigitalInputChannel::Unlock() const {
    Give(semaphores_.access);
}
void DigitalInputChannel::beginHardwareRead() {
    Take(semaphores_.read);
}
void DigitalInputChannel::endHardwareRead() {
    Give(semaphores_.read);
}

// A missing device reads as bit 0, which readState reports as ON for a channel whose active level
// is 0.
bool DigitalInputChannel::readHardwareBit() {
    return device_ != nullptr && device_->ReadDigitalInput(bit_) != 0;
}

FPDigitalInputChannel::FPDigitalInputChannel(const framework::EString& name, FrontPanelBits* panel,
                                             IODevice* keyboardBoard, int bit, int activeLevel,
                                             uint32_t flags, ChannelSemaphores semaphores)
    : DigitalInputChannel(name, keyboardBoard, bit, activeLevel, flags, semaphores), panel_(panel) {
    SetClassId(kClassId);
}

bool FPDigitalInputChannel::readHardwareBit() {
    if (panel_ != nullptr) return panel_->ReadBit(Bit());
    return DigitalInputChannel::readHardwareBit();
}

DigitalOutputChannel::DigitalOutputChannel(const framework::EString& name, IODevice* device,
                                           int bit, int activeLevel, uint32_t flags,
                                           ChannelSemaphores semaphores)
    : DigOutChannel(name, flags, activeLevel), device_(device), bit_(bit), semaphores_(semaphores) {
    SetClassId(kClassId);
}

void DigitalOutputChannel::Lock() const {
    Take(semaphores_.access);
}
void DigitalOutputChannel::Unlock() const {
    Give(semaphores_.access);
}

bool DigitalOutputChannel::Edit(framework::EditContext*, uint32_t) {
    ChannelLock hold(*this);
    setState(!CurrentState(), 1, false);
    selectSource(1);
    return true;
}

void DigitalOutputChannel::setIndicatorMode(int mode) {
    ChannelLock hold(*this);
    if (mode == 1) {
        setFlags(flags::kBlink, flags::kBlink);
        return;
    }
    setFlags(0, flags::kBlink);
    setState(mode == 2, 0, false);
}

void DigitalOutputChannel::writeHardwareBit(bool raw) {
    if ((FlagsLocked() & flags::kHardwareEnabled) == 0 || device_ == nullptr) return;
    device_->WriteDigitalOutput(bit_, raw ? 1 : 0);
}

I2CDigitalOutputChannel::I2CDigitalOutputChannel(const framework::EString& name, IODevice* device,
                                                 int bit, int activeLevel, uint32_t flags,
                                                 ChannelSemaphores semaphores)
    : DigitalOutputChannel(name, device, bit, activeLevel, flags, semaphores) {
    SetClassId(kClassId);
}

void I2CDigitalOutputChannel::writeHardwareBit(bool raw) {
    if (Device() != nullptr) Device()->WriteDigitalOutput(Bit(), raw ? 1 : 0);
}

FPDigitalOutputChannel::FPDigitalOutputChannel(const framework::EString& name,
                                               FrontPanelBits* panel, int bit, int activeLevel,
                                               uint32_t flags, ChannelSemaphores semaphores,
                                               EPC_Device* board)
    : DigitalOutputChannel(name, nullptr, bit, activeLevel, flags, semaphores), panel_(panel),
      board_(board) {
    SetClassId(kClassId);
}

void FPDigitalOutputChannel::writeHardwareBit(bool raw) {
    if (panel_ != nullptr) {
        panel_->WriteBit(Bit(), raw);
        return;
    }
    EPC_Device* board = board_ != nullptr ? board_ : board::Board();
    if (board == nullptr) return;
    const bool on = (raw ? 1 : 0) == ActiveLevel(); // the channel's state
    if (Bit() >= kFirstLedBit && Bit() < kFirstLedBit + kLedBits)
        board->SetLed(Bit() - kFirstLedBit, on);
    else if (Bit() == kBeeperBit)
        board->Beeper(on);
}

} // namespace io
