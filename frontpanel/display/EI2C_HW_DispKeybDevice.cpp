/*
 * Drives one I2C address in two ways: display packets written straight to the bus, and an expander
 * that sounds the bell and reads the keys. Transfers made here run under lock_, shared by the
 * writers and the poll timer, and leave their result in lastError_. StartKeypad sets up the
 * periodic timer whose PollKeys hands new presses to the sink.
 */
#include "frontpanel/display/EI2C_HW_DispKeybDevice.h"

#include "framework/AMXTimer.h"
#include "io/i2c/I2C_Interface.h"

#include <algorithm>
#include <vector>

namespace frontpanel {

EI2C_HW_DispKeybDevice::EI2C_HW_DispKeybDevice(io::I2C_Interface* bus, uint8_t address,
                                               io::EPC_Device* board)
    : bus_(bus), address_(address), expander_(bus, address, 1, io::I2C_DigIoDevice::Initial::Ones),
      board_(board) {
    SetClassId(kClassId);
}

EI2C_HW_DispKeybDevice::~EI2C_HW_DispKeybDevice() {
    // The timer's callback uses this object, so the timer goes before the members are torn down.
    poll_.reset();
}

bool EI2C_HW_DispKeybDevice::WriteSpan(int row, int column, const char* text, int count) {
    if (!text || count <= 0 || count > DisplaySpan::kMaxColumns) return false;
    std::vector<uint8_t> packet;
    packet.push_back(static_cast<uint8_t>(row));
    packet.push_back(static_cast<uint8_t>(column));
    packet.insert(packet.end(), text, text + count);
    framework::SemaphoreLock hold(lock_);
    if (!bus_) return false;
    bus_->LockBus();
    lastError_ = bus_->Write(address_, packet.data(), static_cast<int>(packet.size()));
    bus_->UnlockBus();
    return lastError_ == io::i2cerr::kOk;
}

int EI2C_HW_DispKeybDevice::IntensityPercent(const framework::EString& choice) {
    if (choice == framework::EString("DIM")) return 25;
    if (choice == framework::EString("LOW")) return 50;
    if (choice == framework::EString("MED")) return 75;
    return 100;
}

bool EI2C_HW_DispKeybDevice::SetIntensity(int percent) {
    constexpr uint8_t kControlRow = 0xFF;
    // Rounds to the nearest step of 25, then clamps: 37 gives 25, 38 gives 50, and 0 gives 25.
    const int level = std::clamp((percent + 12) / 25 * 25, 25, 100);
    intensity_ = level;
    const uint8_t packet[] = {kControlRow, static_cast<uint8_t>(level)};
    framework::SemaphoreLock hold(lock_);
    if (!bus_) return false;
    bus_->LockBus();
    lastError_ = bus_->Write(address_, packet, static_cast<int>(sizeof packet));
    bus_->UnlockBus();
    return lastError_ == io::i2cerr::kOk;
}

bool EI2C_HW_DispKeybDevice::SoundBell() {
    framework::SemaphoreLock hold(lock_);
    expander_.SetOutputBit(kBellBit, false, io::I2C_DigIoDevice::WriteNow::Yes);
    // The first write decides the result; the bit is set high again even when that write failed.
    lastError_ = expander_.ErrorCode();
    const bool ok = lastError_ == io::i2cerr::kOk;
    expander_.SetOutputBit(kBellBit, true, io::I2C_DigIoDevice::WriteNow::Yes);
    return ok;
}

void EI2C_HW_DispKeybDevice::StartKeypad(std::function<void(int key)> sink) {
    sink_ = std::move(sink);
    poll_ = std::make_unique<framework::AMXTimer>(
        "IKPT", [this](framework::AMXTimer&, void*) { PollKeys(); }, true, kPollMs, nullptr);
    poll_->StartPeriod();
}

void EI2C_HW_DispKeybDevice::PollKeys() {
    int pressed = -1;
    {
        framework::SemaphoreLock hold(lock_);
        lastError_ = expander_.ReadInputs();
        // A failed read keeps down_, so a key held across it is not reported twice.
        if (lastError_ != io::i2cerr::kOk) return;
        for (int k = 0; k < kKeys && pressed < 0; ++k)
            if (!expander_.GetInputBit(k, false)) pressed = k;
    }
    // A held key is reported once, and a poll with no key down rearms it. With several down, the
    // lowest index counts.
    const bool fresh = pressed >= 0 && pressed != down_;
    down_ = pressed;
    // Called after lock_ is released, so the sink does not hold up display writes.
    if (fresh && sink_) sink_(pressed);
}

} // namespace frontpanel
