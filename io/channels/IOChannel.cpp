#include "io/channels/IOChannel.h"

namespace io {

IOChannel::IOChannel(const framework::EString& name, uint16_t id, uint32_t flags)
    : framework::NamedObject(name, id), flags_(flags) {}

IOChannel::~IOChannel() = default;

void IOChannel::setFlags(uint32_t value, uint32_t mask) {
    ChannelLock hold(*this);
    flags_ = (flags_ & ~mask) | (value & mask);
}

uint32_t IOChannel::GetFlags() const {
    ChannelLock hold(*this);
    return flags_;
}

} // namespace io
