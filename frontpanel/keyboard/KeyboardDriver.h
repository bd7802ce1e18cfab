// KeyboardDriver: the eight soft-key labels on row 1 and the routing of
// each key press to the exchange of the activity that labelled the key;
// the top-level activity reads "STDQ".
#pragma once

#include "framework/AMXMesgExchange.h"
#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/RootObject.h"
#include "frontpanel/keyboard/KeyMessages.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace frontpanel {

namespace keyboard {

class KeyboardDriver : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 17053;
    static constexpr int kStdDepth = 10;
    // waitKey results besides a key index.
    static constexpr int kNoKey = -1;
    static constexpr int kEnded = -2;

    KeyboardDriver(framework::TextOutput* console, int row = 1, int offset = 0, int width = 5,
                   int keys = 8);
    ~KeyboardDriver() override;

    // Records the receiver (STDQ when none) and writes the label centred in
    // its field; an empty text clears the key instead.
    void setLabel(int key, const framework::EString& text,
                  framework::AMXMesgExchange* exchange = nullptr);
    void setLabel(int key, uint16_t textId, framework::AMXMesgExchange* exchange = nullptr);
    void SetLabelIf(int key, const framework::EString& text, bool condition,
                    framework::AMXMesgExchange* exchange = nullptr);
    void SetLabelIf(int key, uint16_t textId, bool condition,
                    framework::AMXMesgExchange* exchange = nullptr);
    // Clears the receivers and erases the fields, one erase per run of keys.
    void clearLabels(int first, int last);
    void clearLabel(int key) { clearLabels(key, key); }
    void clearAllLabels() { clearLabels(0, keys_ - 1); }

    // Posts 0x1000 | key to the key's receiver; false (dropped) without one.
    // Never blocks: the host window and the remote ports call it.
    bool keyPressed(int key);
    // The receiver of a key, or null.
    framework::AMXMesgExchange* Receiver(int key) const;

    // The next key from STDQ: its index, kNoKey on time-out (0 waits without
    // limit) or kEnded when the current activity has ended or the run
    // stops. Other messages are kept, in order, for the loop that handles
    // them (nextMessage).
    int waitKey(int timeoutMs);
    // For the loops that handle every message (the main screen, a running
    // remote test): a kept message first, else STDQ. False on time-out or
    // when the run stops.
    bool NextMessage(PanelMessage& out, int timeoutMs);
    // Posts a non-key message (a remote diagnostic start or abort) to STDQ.
    bool PostMessage(uint16_t code, void* context = nullptr);

    // An activity that a message ends (a remote test ended by its abort):
    // while the scope lives, the message makes every wait of the activity,
    // nested editors included, return kEnded; the message itself is kept
    // for the activity's own loop.
    class Activity {
    public:
        Activity(KeyboardDriver& driver, uint16_t endingMessage);
        ~Activity();
        Activity(const Activity&) = delete;
        Activity& operator=(const Activity&) = delete;
        bool Ended() const;

    private:
        KeyboardDriver& driver_;
    };

    framework::AMXMesgExchange& StandardQueue() { return *stdq_; }
    int KeyCount() const { return keys_; }
    int LabelRow() const { return row_; }
    framework::TextOutput* Console() const { return console_; }

private:
    struct Ending {
        uint16_t code;
        bool ended;
    };
    void Write(const framework::EString& text);
    bool ValidKey(int key) const { return key >= 0 && key < keys_; }
    // Sorts one received message; true when it is a key for the caller.
    bool Sort(const PanelMessage& m);

    framework::TextOutput* console_;
    const int row_;
    const int offset_;
    const int width_;
    const int keys_;
    std::unique_ptr<framework::AMXMesgExchange> stdq_;
    mutable framework::AMXSemaphore lock_{"KBRD", framework::AMXSemaphore::kResource};
    std::vector<framework::AMXMesgExchange*> receivers_; // under "KBRD"
    mutable std::mutex keptMutex_;
    std::deque<PanelMessage> kept_; // non-key messages not yet handled
    std::vector<Ending> endings_;   // innermost last
};

} // namespace keyboard

} // namespace frontpanel
