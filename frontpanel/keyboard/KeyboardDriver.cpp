/*
 * Draws the soft-key labels with escape sequences and routes key presses to whoever labelled the
 * key. setLabel and clearLabels change receivers_ and the screen under lock_; keyPressed looks the
 * receiver up there and sends it the key's code. Records on STDQ are read through waitKey, which
 * returns keys and sets other messages aside in kept_, or through NextMessage, which empties kept_
 * first. Activity scopes form a stack in endings_, and keptMutex_ guards both containers.
 */
#include "frontpanel/keyboard/KeyboardDriver.h"

#include "framework/Format.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"

namespace frontpanel {

namespace keyboard {

// A key count of zero or less gives an empty receivers_; ValidKey then rejects every index, so the
// vector is not touched.
KeyboardDriver::KeyboardDriver(framework::TextOutput* console, int row, int offset, int width,
                               int keys)
    : console_(console), row_(row), offset_(offset), width_(width), keys_(keys),
      stdq_(std::make_unique<framework::AMXMesgExchange>("STDQ", kStdDepth)),
      receivers_(static_cast<size_t>(keys > 0 ? keys : 0), nullptr) {
    SetClassId(kClassId);
}

KeyboardDriver::~KeyboardDriver() {
    SetClassId(kClassId);
}

void KeyboardDriver::Write(const framework::EString& text) {
    if (console_) console_->WriteText(text);
}

void KeyboardDriver::setLabel(int key, const framework::EString& text,
                              framework::AMXMesgExchange* exchange) {
    if (!ValidKey(key)) return;
    if (text.IsEmpty()) return clearLabels(key, key);
    // Held over both the receiver and the drawing, so two callers cannot leave one's text above
    // the other's receiver.
    framework::SemaphoreLock lock(lock_);
    receivers_[static_cast<size_t>(key)] = exchange ? exchange : stdq_.get();
    // With width 5 and offset 0, key 3 starts at column 3 * 5 + 0 = 15.
    Write(framework::FormatString("\x1b[%d;%dH%^*S", row_, key * width_ + offset_, width_,
                                  framework::EString(text, width_)));
}

void KeyboardDriver::setLabel(int key, uint16_t textId, framework::AMXMesgExchange* exchange) {
    setLabel(key, framework::LookupText(textId, 0), exchange);
}

void KeyboardDriver::SetLabelIf(int key, const framework::EString& text, bool condition,
                                framework::AMXMesgExchange* exchange) {
    condition ? setLabel(key, text, exchange) : clearLabels(key, key);
}

void KeyboardDriver::SetLabelIf(int key, uint16_t textId, bool condition,
                                framework::AMXMesgExchange* exchange) {
    condition ? setLabel(key, textId, exchange) : clearLabels(key, key);
}

void KeyboardDriver::clearLabels(int first, int last) {
    // With 8 keys, a run of -2 to 9 becomes 0 to 7, while 8 to 9 becomes 8 to 7 and returns.
    if (first < 0) first = 0;
    if (last >= keys_) last = keys_ - 1;
    if (first > last) return;
    framework::SemaphoreLock lock(lock_);
    for (int k = first; k <= last; ++k)
        receivers_[static_cast<size_t>(k)] = nullptr;
    // Keys 2 to 4 at width 5 and offset 0 give column 10 and a count of 15.
    Write(framework::FormatString("\x1b[%d;%dH\x1b[%dk", row_, first * width_ + offset_,
                                  (last - first + 1) * width_));
}

framework::AMXMesgExchange* KeyboardDriver::Receiver(int key) const {
    if (!ValidKey(key)) return nullptr;
    framework::SemaphoreLock lock(lock_);
    return receivers_[static_cast<size_t>(key)];
}

bool KeyboardDriver::keyPressed(int key) {
    // receivers_ holds borrowed pointers and the lock is released before the send, so an exchange
    // must outlive its label.
    framework::AMXMesgExchange* to = Receiver(key);
    if (!to) return false;
    return to->SendValue(static_cast<uint16_t>(kKeyMessage | key)) == framework::amx::kOk;
}

// Only the pointer value travels, so what context points to must live until the receiver has used
// it.
bool KeyboardDriver::PostMessage(uint16_t code, void* context) {
    PanelMessage m;
    m.code = code;
    m.context = context;
    uint8_t bytes[PanelMessage::kSize];
    m.Pack(bytes);
    return stdq_->Send(bytes, PanelMessage::kSize) == framework::amx::kOk;
}

// A non-key message is kept for its loop; one that ends an activity ends it
// and every activity nested inside it.
bool KeyboardDriver::Sort(const PanelMessage& m) {
    if (IsKeyMessage(m.code)) return true;
    std::lock_guard<std::mutex> lock(keptMutex_);
    kept_.push_back(m);
    for (size_t i = 0; i < endings_.size(); ++i)
        if (endings_[i].code == m.code) {
            // With X, Y and Z registered outermost first, Y's code marks Y and Z while X goes on.
            // A code registered twice ends the outer scope too.
            for (size_t j = i; j < endings_.size(); ++j)
                endings_[j].ended = true;
            break;
        }
    return false;
}

int KeyboardDriver::waitKey(int timeoutMs) {
    for (;;) {
        {
            // Checked on each pass, because Sort may just have marked an ending. The mutex is
            // released before the receive, which can block.
            std::lock_guard<std::mutex> lock(keptMutex_);
            for (const Ending& e : endings_)
                if (e.ended) return kEnded;
        }
        if (!framework::kernel::IsRunning()) return kEnded;
        uint8_t bytes[PanelMessage::kSize];
        // Each receive gets the full timeoutMs, so a non-key message restarts the wait.
        if (stdq_->Receive(bytes, PanelMessage::kSize, timeoutMs) != framework::amx::kOk)
            return framework::kernel::IsRunning() ? kNoKey : kEnded;
        const PanelMessage m = PanelMessage::Unpack(bytes);
        if (Sort(m)) return m.code & ~kKindMask;
    }
}

bool KeyboardDriver::NextMessage(PanelMessage& out, int timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(keptMutex_);
        if (!kept_.empty()) {
            out = kept_.front();
            kept_.pop_front();
            return true;
        }
    }
    uint8_t bytes[PanelMessage::kSize];
    if (stdq_->Receive(bytes, PanelMessage::kSize, timeoutMs) != framework::amx::kOk) return false;
    out = PanelMessage::Unpack(bytes);
    std::lock_guard<std::mutex> lock(keptMutex_);
    // Marking just the matching entries is enough here, as waitKey and Ended look at the whole
    // stack. Kept messages were marked by Sort already.
    for (Ending& e : endings_)
        if (e.code == out.code) e.ended = true;
    return true;
}

KeyboardDriver::Activity::Activity(KeyboardDriver& driver, uint16_t endingMessage)
    : driver_(driver) {
    std::lock_guard<std::mutex> lock(driver_.keptMutex_);
    driver_.endings_.push_back({endingMessage, false});
}

// Removes the last entry, whichever scope pushed it, so activities must be destroyed in the
// reverse order of their creation.
KeyboardDriver::Activity::~Activity() {
    std::lock_guard<std::mutex> lock(driver_.keptMutex_);
    driver_.endings_.pop_back();
}

bool KeyboardDriver::Activity::Ended() const {
    std::lock_guard<std::mutex> lock(driver_.keptMutex_);
    for (const Ending& e : driver_.endings_)
        if (e.ended) return true;
    return false;
}

} // namespace keyboard

} // namespace frontpanel
