// The mode field (row 0, columns 0 to 9): the modes that are set, by
// priority, and the one shown.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/Forward.h"
#include "framework/NamedObjectList.h"

#include <cstdint>

namespace frontpanel {

namespace messages {

// Mode IDs in use (higher wins).
namespace modeid {
constexpr uint16_t kAction = 100;
constexpr uint16_t kSequence = 101;
constexpr uint16_t kMaint = 102;
constexpr uint16_t kSetup = 103;
constexpr uint16_t kBenchCal = 104;
constexpr uint16_t kDiag = 105;
constexpr uint16_t kDiagTest = 106;
} // namespace modeid

// One mode: the names are its text in two languages, the ID its priority.
class EModeField : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 7320;
    EModeField(const framework::EString& primary, const framework::EString& alternate, uint16_t id,
               bool blink);
    bool Blink() const { return blink_; }
    void SetBlink(bool on) { blink_ = on; }

private:
    bool blink_;
};

class EModeManager : public framework::RootObject {
public:
    static constexpr uint16_t kClassId = 21649;

    EModeManager();
    ~EModeManager() override;

    // Updates or creates the field of `modeId`; it becomes current when
    // there is none or its ID is at least the current one's. Redraws.
    void SetMode(const framework::EString& primary, const framework::EString& alternate,
                 uint16_t modeId, bool blink);
    // Both names from the text table.
    void SetModeText(uint16_t textId, uint16_t modeId, bool blink);
    // Removes the field; the highest remaining one becomes current.
    void ClearMode(uint16_t modeId);
    framework::EString CurrentModeName(uint32_t flags) const;
    void RedrawMode();

    virtual framework::EString FormatMode(const framework::EString& text) = 0;
    virtual void OutputMode(const framework::EString& text) = 0;

private:
    void RedrawLocked();

    mutable framework::AMXSemaphore lock_{"emds", framework::AMXSemaphore::kResource};
    framework::NamedObjectList fields_;
    EModeField* current_ = nullptr;
};

// Yellow, 10 columns, on the console.
class AppModeManager : public EModeManager {
public:
    explicit AppModeManager(framework::TextOutput* console) : console_(console) {}
    framework::EString FormatMode(const framework::EString& text) override;
    void OutputMode(const framework::EString& text) override;

private:
    framework::TextOutput* const console_;
};

} // namespace messages

} // namespace frontpanel
