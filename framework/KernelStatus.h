// Status codes and time-out conventions of the task kernel.
#pragma once

namespace framework {

namespace amx {
// The kernel calls return these as int.
enum KernelStatus : int {
    kOk = 0,
    kBadMessage = -4,   // bad size, or exchange full (sized send)
    kTimerFailed = -19, // timer failed to start
    kSemaphoreError = -22,
    kTimeout = -27, // time-out, or exchange full (unchecked send)
    kNoMessage = -28,
};

// Time-out arguments of semaphore waits and receives.
constexpr int kWaitForever = 0;
constexpr int kNoWait = -1;
} // namespace amx

} // namespace framework
