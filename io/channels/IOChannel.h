// IOChannel: the base of every named digital and analog signal, with its
// option flags and the locking and source-selection hooks of its kinds.
#pragma once

#include "framework/NamedObject.h"

#include <cstdint>

namespace io {

// Whether an analog read or write reaches the hardware even when the value
// is held or unchanged.
enum class Force : bool { No = false, Yes = true };
// Whether an analog value is in calibrated units or uncalibrated.
enum class Calibrated : bool { No = false, Yes = true };

// Option bits of the flags word; their meaning depends on the kind.
namespace flags {
constexpr uint32_t kBlink = 0x0100;           // digital outputs: the signal blinker drives bank 0
constexpr uint32_t kSampled = 0x0400;         // analog inputs: kept fresh by "AnalogInput"
constexpr uint32_t kSignalListInput = 0x0800; // analog inputs: member of the signal list
constexpr uint32_t kHardwareEnabled = 0x1000; // digital channels
constexpr uint32_t kSubtractOffset = 0x1000;  // analog inputs: engineering value less offset
constexpr uint32_t kGain = 0x2000;            // analog inputs: gain applies
constexpr uint32_t kTable = 0x4000;           // analog inputs: conversion input in volts
constexpr uint32_t kPolynomial = 0x8000;      // analog inputs: conversion input in millivolts
constexpr uint32_t kOutputListed = 0x0001;    // analog outputs: signal and analog output lists
constexpr uint32_t kTestPattern = 0x0002;     // analog outputs: driven by the D/A test
constexpr uint32_t kOffsetOffered = 0x0004;   // analog outputs: recorder offset offered
constexpr uint32_t kRangeOffered = 0x0008;    // analog outputs: range offered
constexpr uint32_t kCurrentOffered = 0x0010;  // analog outputs: "CURR" among the ranges
constexpr uint32_t kEditBank1 = 0x8000;       // format flags of an edit: bank 1
} // namespace flags

class IOChannel : public framework::NamedObject {
public:
    IOChannel(const framework::EString& name, uint16_t id, uint32_t flags);
    ~IOChannel() override;

    virtual bool isDigital() const = 0;
    virtual bool isOutput() const = 0;
    // The class-wide access lock; the framework kinds have none.
    virtual void Lock() const {}
    virtual void Unlock() const {}
    // Outputs: the bank that drives the hardware; inputs: hold.
    virtual void selectSource(int) {}
    // Whether the channel belongs to the signal list.
    virtual bool InSignalList() const { return isDigital(); }

    // flags = (flags & ~mask) | (value & mask), under lock.
    void setFlags(uint32_t value, uint32_t mask);
    uint32_t GetFlags() const;

protected:
    // For callers that already hold the lock.
    uint32_t FlagsLocked() const { return flags_; }

private:
    uint32_t flags_;
};

// Holds a channel's lock for a scope.
class ChannelLock {
public:
    explicit ChannelLock(const IOChannel& channel) : channel_(channel) { channel_.Lock(); }
    ~ChannelLock() { channel_.Unlock(); }
    ChannelLock(const ChannelLock&) = delete;
    ChannelLock& operator=(const ChannelLock&) = delete;

private:
    const IOChannel& channel_;
};

} // namespace io
