// The class-wide semaphores of the channel classes: one access semaphore
// per class and a read semaphore per input class.
#pragma once

#include "framework/AMXSemaphore.h"
#include "io/channels/ADConverterGate.h"

namespace io {

// What one channel is given: its class's access and (inputs) read semaphore.
// A channel without an access semaphore locks nothing.
struct ChannelSemaphores {
    framework::AMXSemaphore* access = nullptr;
    framework::AMXSemaphore* read = nullptr;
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
    framework::AMXSemaphore dias_{"dias", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore dirs_{"dirs", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore doas_{"doas", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore ioas_{"ioas", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore fpds_{"fpds", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore aias_{"aias", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore airs_{"airs", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore aoas_{"aoas", framework::AMXSemaphore::kResource};
    framework::AMXSemaphore iaos_{"iaos", framework::AMXSemaphore::kResource};
    ADConverterGate converter_;
};

} // namespace io
