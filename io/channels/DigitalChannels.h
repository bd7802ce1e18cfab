// DigInChannel and DigOutChannel: the value logic of digital signals (active
// level, hold for inputs, two value banks for outputs) over abstract hardware.
#pragma once

#include "io/channels/IOChannel.h"

namespace io {

class DigInChannel : public IOChannel {
public:
    DigInChannel(const framework::EString& name, uint32_t flags, int activeLevel);

    bool isDigital() const override { return true; }
    bool isOutput() const override { return false; }
    framework::EString Describe(uint32_t flags) const override; // "%S=%T"

    // ON when the hardware bit equals the active level. With hold set and
    // force false the last state is returned without touching the hardware.
    bool readState(bool force);
    void selectSource(int hold) override;
    int Hold() const;
    int ActiveLevel() const;

protected:
    virtual bool readHardwareBit() = 0;
    virtual void beginHardwareRead() = 0;
    virtual void endHardwareRead() = 0;

private:
    int hold_ = 0;
    uint8_t activeLevel_;
    uint8_t lastState_ = 0;
};

class DigOutChannel : public IOChannel {
public:
    static constexpr int kBanks = 2;

    DigOutChannel(const framework::EString& name, uint32_t flags, int activeLevel);

    bool isDigital() const override { return true; }
    bool isOutput() const override { return true; }
    bool CanEdit() const override { return true; }
    framework::EString EditLabel() const override; // "ON" or "OFF" of the selected bank
    framework::EString Describe(uint32_t flags) const override;
    // The framework form: an ON/OFF choice for the bank of flag 0x8000,
    // stored without force on acceptance.
    bool Edit(framework::EditContext* context, uint32_t flags) override;

    // A bank other than 0 or 1 is ignored. The hardware is written when the
    // bank is selected and the state changes, on force, or on first use.
    void setState(bool value, int bank, bool force);
    void selectSource(int bank) override;
    bool stateOfBank(int bank) const; // false for a bank that does not exist
    bool CurrentState() const;        // state of the selected bank
    virtual int selectedBank() const;
    void SetNormal(bool value) { setState(value, 0, false); }
    void SetOverride(bool value) { setState(value, 1, false); }
    int ActiveLevel() const;
    bool Written() const;

protected:
    // Called under lock with the raw bit (state equals active level).
    virtual void writeHardwareBit(bool raw) = 0;

private:
    void WriteSelectedLocked();

    int selected_ = 0;
    uint8_t activeLevel_;
    uint8_t state_[kBanks] = {0, 0};
    uint8_t written_ = 0;
};

} // namespace io
