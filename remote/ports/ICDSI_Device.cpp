/*
 * Keeps the network settings in memory and in one configuration record. The constructor loads the
 * record over the defaults, and each change is written back as a whole. Body holds both directions
 * of the record's format, so that reading and writing can be compared side by side.
 */
#include "remote/ports/ICDSI_Device.h"

#include "storage/ConfigRecord.h"
#include "storage/SerialArchive.h"

#include <cstdlib>

namespace remote {

namespace ports {

namespace {

constexpr uint16_t kLayout = 1;

// Both halves must handle the same fields in the same order and width. A changed format needs a
// new kLayout; a record with another layout is not read further and leaves s as it came in. The
// ports take 16 bits, so they must lie within 0 to 65535.
void Body(storage::SerialArchive& a, NetworkSettings& s, bool store) {
    framework::EString version = ICDSI_Device::kVersion;
    if (store) {
        a.WriteU16(kLayout);
        a.WriteString(version);
        a.WriteString(s.address);
        a.WriteString(s.subnetMask);
        a.WriteString(s.gateway);
        a.WriteU16(static_cast<uint16_t>(s.tcp1Port));
        a.WriteU16(static_cast<uint16_t>(s.tcp2Port));
        a.WriteU8(s.options);
        a.WriteU16(s.optionWord);
        return;
    }
    if (a.ReadU16() != kLayout) return;
    // Read only to move past it; the text is not used.
    a.ReadString(version);
    a.ReadString(s.address);
    a.ReadString(s.subnetMask);
    a.ReadString(s.gateway);
    s.tcp1Port = a.ReadU16();
    s.tcp2Port = a.ReadU16();
    s.options = a.ReadU8();
    s.optionWord = a.ReadU16();
}

} // namespace

ICDSI_Device::ICDSI_Device(const char* name, storage::FileSystem* fs)
    : framework::NamedObject(name, 0), fs_(fs) {
    Load();
}

ICDSI_Device::~ICDSI_Device() {
    socket1_.Close();
    socket2_.Close();
}

bool ICDSI_Device::Load() {
    if (!fs_) return false;
    storage::ConfigRecord record(*fs_, kRecord);
    // Read into a local copy, so a record that breaks off halfway cannot leave settings_ partly
    // changed.
    NetworkSettings loaded;
    bool ran = false;
    const int status = record.Load([&](storage::SerialArchive& a) {
        Body(a, loaded, false);
        ran = !a.HasError();
    });
    if (status != 0 || !ran) return false; // the defaults stay
    settings_ = loaded;
    return true;
}

bool ICDSI_Device::Save() {
    if (!fs_) return false;
    storage::ConfigRecord record(*fs_, kRecord);
    return record.Save([&](storage::SerialArchive& a) { Body(a, settings_, true); }) == 0;
}

bool ICDSI_Device::SetSettings(const NetworkSettings& settings) {
    // The new settings apply in memory even if storing them fails.
    settings_ = settings;
    return Save();
}

bool ICDSI_Device::IsDottedAddress(const framework::EString& text) {
    const char* p = text.c_str();
    // Four numbers of one to three digits, each at most 255, with single dots between. "1.2.3"
    // fails in the fourth round for want of a dot, and "1.2.3.4." at the final test for the end of
    // the text.
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        if (*p < '0' || *p > '9') return false;
        int value = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits)
            value = value * 10 + (*p - '0');
        if (digits > 3 || value > 255) return false;
    }
    return *p == '\0';
}

bool ICDSI_Device::CheckSettings() {
    const NetworkSettings& s = settings_;
    if (IsDottedAddress(s.address) && IsDottedAddress(s.subnetMask) && IsDottedAddress(s.gateway))
        return true;
    // One bad address resets all three, so that they fit together; ports and options are kept.
    const NetworkSettings defaults;
    settings_.address = defaults.address;
    settings_.subnetMask = defaults.subnetMask;
    settings_.gateway = defaults.gateway;
    Save();
    return false;
}

AppICDSI_Device::AppICDSI_Device(storage::FileSystem* fs, CommPortProperties* tcp2Properties)
    : ICDSI_Device("ICDSI_Device", fs), properties_(tcp2Properties) {}

} // namespace ports

} // namespace remote
