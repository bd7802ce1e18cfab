// The class-wide semaphores of the channel classes: one access semaphore
// per class and a read semaphore per input class.
#pragma once

#include "framework/AMXSemaphore.h"
#include "io/channels/ADConverterGate.h"

// What one channel is given: its class's access and (inputs) read semaphore.
// A channel without an access semaphore locks nothing.
struct ChannelSemaphores {
    AMXSemaphore* access = nullptr;
    AMXSemaphore* read = nullptr;
    ADConverterGate* converter = nullptr; // analog inputs: the A/D converter's order
};

// The semaphores of every channel class, as the I/O map creates them before
// the first channel of each class.
class IOClassSemaphores {
public:
    IOClassSemaphores() = default;
    IOClassSemaphores(const IOClassSemaphores&) = delete;
    IOClassSemaphores& operator=(const IOClassSemaphores&) = delete;

    ChannelSemaphores DigitalInputs() { return {&dias_, &dirs_}; }
    ChannelSemaphores DigitalOutputs() { return {&doas_, nullptr}; }
    ChannelSemaphores I2cDigitalOutputs() { return {&ioas_, nullptr}; }
    ChannelSemaphores FrontPanelOutputs() { return {&fpds_, nullptr}; }
    ChannelSemaphores AnalogInputs() { return {&aias_, &airs_, &converter_}; }
    ChannelSemaphores AnalogOutputs() { return {&aoas_, nullptr}; }
    ChannelSemaphores I2cAnalogOutputs() { return {&iaos_, nullptr}; }

private:
    AMXSemaphore dias_{"dias", AMXSemaphore::kResource};
    AMXSemaphore dirs_{"dirs", AMXSemaphore::kResource};
    AMXSemaphore doas_{"doas", AMXSemaphore::kResource};
    AMXSemaphore ioas_{"ioas", AMXSemaphore::kResource};
    AMXSemaphore fpds_{"fpds", AMXSemaphore::kResource};
    AMXSemaphore aias_{"aias", AMXSemaphore::kResource};
    AMXSemaphore airs_{"airs", AMXSemaphore::kResource};
    AMXSemaphore aoas_{"aoas", AMXSemaphore::kResource};
    AMXSemaphore iaos_{"iaos", AMXSemaphore::kResource};
    ADConverterGate converter_;
};
