/*
 * Takes ownership of channels and sorts them into borrowed lists. Adopt stores the owning pointer
 * first, then enters the raw pointer in the signal, analog input and analog output lists according
 * to the channel's dynamic type and its own InSignalList answer. Control outputs are registered
 * separately and driven as a bit field, position in the list being the bit number. The signal list
 * prints through a caller's iterator and can put its outputs back on bank 0.
 */
#include "io/channels/IOChannelList.h"

#include "framework/TextOutput.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/DigitalChannels.h"
#include "io/channels/IOChannel.h"

namespace io {

IOChannelList::IOChannelList() : framework::NamedObjectList(framework::Ownership::Borrows) {
    SetClassId(kClassId);
}

IOChannelList::~IOChannelList() = default;

void IOChannelList::PrintItems(framework::DoubleListIterator& iterator,
                               framework::TextOutput& channel, uint32_t flags) const {
    const framework::EString prefix = prefix_ != nullptr ? prefix_('D') : framework::EString();
    // The iterator belongs to the caller, so its position is put back after the loop and a walk
    // already under way can go on.
    const framework::DoubleListIterator::Position saved = iterator.SavePosition();
    for (void* item = iterator.First(); item; item = iterator.Next()) {
        framework::EString line = prefix;
        line += static_cast<framework::RootObject*>(item)->Describe(flags);
        line.AppendLine();
        channel.WriteText(line);
    }
    iterator.RestorePosition(saved);
}

void IOChannelList::releaseOverrides() {
    for (IOChannel* c : Members<IOChannel>())
        if (c->isOutput()) c->selectSource(0);
}

IOChannelSet::IOChannelSet() = default;

IOChannelSet::~IOChannelSet() {
    analogInputs_.clear();
    analogOutputs_.clear();
    controlOutputs_.clear();
    owned_.clear();
}

void IOChannelSet::Adopt(std::unique_ptr<IOChannel> channel) {
    if (!channel) return;
    IOChannel* c = channel.get();
    owned_.push_back(std::move(channel));
    if (c->InSignalList()) signals_.Add(c);
    if (auto* in = dynamic_cast<AnalogInputChannel*>(c)) analogInputs_.push_back(in);
    if (auto* out = dynamic_cast<AnalogOutputChannel*>(c); out && out->InSignalList())
        analogOutputs_.push_back(out);
}

bool IOChannelSet::AddControlOutput(DigOutChannel* output) {
    if (output == nullptr || static_cast<int>(controlOutputs_.size()) >= kControlOutputs)
        return false;
    controlOutputs_.push_back(output);
    return true;
}

void IOChannelSet::setControlOutputs(uint32_t bits, uint32_t mask) {
    // Bits 12 and up select nothing. With bits 0x005 and mask 0x007, outputs 0 and 2 go on, output
    // 1 goes off and the others keep their state.
    if ((mask & 0xFFFu) == 0) return;
    for (size_t i = 0; i < controlOutputs_.size() && i < kControlOutputs; ++i)
        if ((mask >> i) & 1u) controlOutputs_[i]->setState(((bits >> i) & 1u) != 0, 0, false);
}

IOChannel* IOChannelSet::Find(const framework::EString& name) const {
    for (const auto& c : owned_)
        if (c->PrimaryName() == name) return c.get();
    return nullptr;
}

} // namespace io
