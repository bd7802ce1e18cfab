// Status codes and time-out conventions of the task kernel.
#pragma once

namespace amx {
constexpr int kOk = 0;
constexpr int kBadMessage = -4;   // bad size, or exchange full (sized send)
constexpr int kTimerFailed = -19; // timer failed to start
constexpr int kSemaphoreError = -22;
constexpr int kTimeout = -27; // time-out, or exchange full (unchecked send)
constexpr int kNoMessage = -28;

// Time-out arguments of semaphore waits and receives.
constexpr int kWaitForever = 0;
constexpr int kNoWait = -1;
} // namespace amx
