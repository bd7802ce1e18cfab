// The digital channel classes of the instrument: each binds a digital kind
// to its hardware (a driver's bit, a front-panel device or the CPU board)
// and to its class-wide semaphores.
#pragma once

#include "io/channels/ChannelSemaphores.h"
#include "io/channels/DigitalChannels.h"
#include "io/channels/IODevice.h"

namespace io {

class EPC_Device;

class DigitalInputChannel : public DigInChannel {
public:
    static constexpr uint16_t kClassId = 0x0A76;

    DigitalInputChannel(const framework::EString& name, IODevice* device, int bit, int activeLevel,
                        uint32_t flags, ChannelSemaphores semaphores);
    void Lock() const override;
    void Unlock() const override;
    int Bit() const { return bit_; }

protected:
    bool readHardwareBit() override;
    void beginHardwareRead() override;
    void endHardwareRead() override;

private:
    IODevice* device_;
    int bit_;
    ChannelSemaphores semaphores_;
};

// Reads the front-panel device when one is fitted, else the keyboard board.
class FPDigitalInputChannel : public DigitalInputChannel {
public:
    static constexpr uint16_t kClassId = 0xC022;

    FPDigitalInputChannel(const framework::EString& name, FrontPanelBits* panel,
                          IODevice* keyboardBoard, int bit, int activeLevel, uint32_t flags,
                          ChannelSemaphores semaphores);

protected:
    bool readHardwareBit() override;

private:
    FrontPanelBits* panel_;
};

// A main-board output: writes its driver bit only while flag 0x1000 is set.
class DigitalOutputChannel : public DigOutChannel {
public:
    static constexpr uint16_t kClassId = 0x0C8C;

    DigitalOutputChannel(const framework::EString& name, IODevice* device, int bit, int activeLevel,
                         uint32_t flags, ChannelSemaphores semaphores);
    void Lock() const override;
    void Unlock() const override;
    // Toggles the shown state into bank 1 and selects bank 1.
    bool Edit(framework::EditContext* context, uint32_t flags) override;
    // 1 blinks; any other mode stops blinking and sets bank 0 (2 on, else off).
    void setIndicatorMode(int mode);
    int Bit() const { return bit_; }

protected:
    void writeHardwareBit(bool raw) override;
    IODevice* Device() const { return device_; }

private:
    IODevice* device_;
    int bit_;
    ChannelSemaphores semaphores_;
};

// An output of an I2C expander board: writes its own device always.
class I2CDigitalOutputChannel : public DigitalOutputChannel {
public:
    static constexpr uint16_t kClassId = 0x7BAD;

    I2CDigitalOutputChannel(const framework::EString& name, IODevice* device, int bit,
                            int activeLevel, uint32_t flags, ChannelSemaphores semaphores);

protected:
    void writeHardwareBit(bool raw) override;
};

// A front-panel output: the front-panel device when fitted; otherwise bits
// 16 to 18 light CPU-board LEDs 0 to 2 and bit 22 sounds the board beeper.
class FPDigitalOutputChannel : public DigitalOutputChannel {
public:
    static constexpr uint16_t kClassId = 0xF2DF;
    static constexpr int kFirstLedBit = 16;
    static constexpr int kLedBits = 3;
    static constexpr int kBeeperBit = 22;

    // A null board means the board of the run, looked up at each write.
    FPDigitalOutputChannel(const framework::EString& name, FrontPanelBits* panel, int bit,
                           int activeLevel, uint32_t flags, ChannelSemaphores semaphores,
                           EPC_Device* board = nullptr);

protected:
    void writeHardwareBit(bool raw) override;

private:
    FrontPanelBits* panel_;
    EPC_Device* board_;
};

} // namespace io
