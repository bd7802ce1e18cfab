// IOChannelList: the signal list (every channel the D command and the
// diagnostics reach) and IOChannelSet, which owns all channels of the map
// and keeps the analog input, analog output and control output lists.
#pragma once

#include "framework/NamedObjectList.h"

#include <memory>
#include <vector>

namespace io {

class IOChannel;
class AnalogInputChannel;
class AnalogOutputChannel;
class DigOutChannel;

// Borrows its members: the IOChannelSet owns them.
class IOChannelList : public framework::NamedObjectList {
public:
    static constexpr uint16_t kClassId = 0x2017;
    // The reply prefix of the D command for the family letter.
    using PrefixFn = framework::EString (*)(char family);

    IOChannelList();
    ~IOChannelList() override;

    // One line per channel the iterator yields: the 'D' prefix, built once,
    // then the channel text, then CR LF.
    void PrintItems(framework::DoubleListIterator& iterator, framework::TextOutput& channel,
                    uint32_t flags) const override;
    // Every output back to bank 0.
    void releaseOverrides();
    // Null gives no prefix.
    void SetPrefix(PrefixFn fn) { prefix_ = fn; }

private:
    PrefixFn prefix_ = nullptr;
};

// Owns the channels; the lists hold them without owning.
class IOChannelSet {
public:
    static constexpr int kControlOutputs = 12;

    IOChannelSet();
    ~IOChannelSet();
    IOChannelSet(const IOChannelSet&) = delete;
    IOChannelSet& operator=(const IOChannelSet&) = delete;

    // Takes the channel and enters it in its lists: the signal list when the
    // channel says so, the analog input list for every AnalogInputChannel,
    // the analog output list for an AnalogOutputChannel with flag 0x0001.
    template <typename C> C* Add(std::unique_ptr<C> channel) {
        C* raw = channel.get();
        Adopt(std::unique_ptr<IOChannel>(std::move(channel)));
        return raw;
    }
    // The control outputs in order (at most twelve).
    bool AddControlOutput(DigOutChannel* output);
    // For i in 0..11 with mask bit i set: output i bank 0 = bit i of bits.
    void setControlOutputs(uint32_t bits, uint32_t mask);

    IOChannelList& GetSignals() { return signals_; }
    const std::vector<AnalogInputChannel*>& AnalogInputs() const { return analogInputs_; }
    const std::vector<AnalogOutputChannel*>& AnalogOutputs() const { return analogOutputs_; }
    const std::vector<DigOutChannel*>& ControlOutputs() const { return controlOutputs_; }
    // Any channel by name (case-insensitive), listed or not; null if none.
    IOChannel* Find(const framework::EString& name) const;
    int Count() const { return static_cast<int>(owned_.size()); }

private:
    void Adopt(std::unique_ptr<IOChannel> channel);

    std::vector<std::unique_ptr<IOChannel>> owned_;
    IOChannelList signals_;
    std::vector<AnalogInputChannel*> analogInputs_;
    std::vector<AnalogOutputChannel*> analogOutputs_;
    std::vector<DigOutChannel*> controlOutputs_;
};

} // namespace io
