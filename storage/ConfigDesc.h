// ConfigDesc: one line of the configuration description list (product,
// serial number, software and library versions, board, factory-save date).
#pragma once

#include "framework/Forward.h"
#include "framework/NamedObject.h"
#include "ids/TextStrings.h"

#include <functional>

namespace storage {

// What the lines show that other modules own; each hook may stay empty.
struct ConfigDescHooks {
    std::function<framework::EString()> serialNumber;           // the serial-number setting
    std::function<int()> cpuType;                               // 0 generic PC, 1 the PC/104 board
    std::function<bool(framework::DateTime& date)> factoryDate; // false when never saved
    std::function<framework::EString(char letter)> replyPrefix; // the remote reply-line prefix
};

// The hooks in force (set by the modules that own the values).
ConfigDescHooks& ConfigDescHookTable();

class ConfigDesc : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 30837;
    using TextFunction = std::function<framework::EString(const ConfigDesc& line, uint32_t flags)>;

    ConfigDesc();
    ConfigDesc(uint16_t textId, int lineNumber, TextFunction text = nullptr);

    // Remote form (flag 0x0001): "<V prefix>CONFIG[<line>]=" before the text.
    framework::EString Describe(uint32_t flags) const override;

    int LineNumber() const { return line_; }

private:
    int line_ = 0;
    TextFunction text_;
};

// Text IDs of the lines.
constexpr uint16_t kTextProduct = ids::text::kProductName;
constexpr uint16_t kTextPartNumber = ids::text::kPartNumber;
constexpr uint16_t kTextSerialNumber = ids::text::kSerialNumber;
constexpr uint16_t kTextSoftwareRev = ids::text::kSoftwareRev;
constexpr uint16_t kTextLibraryRev = ids::text::kLibraryRev;
constexpr uint16_t kTextDebugBuild = ids::text::kDebugBuild;
constexpr uint16_t kTextBoardPc104 = ids::text::kBoardPc104;
constexpr uint16_t kTextBoardPc = ids::text::kBoardPc;
constexpr uint16_t kTextFactorySaved = ids::text::kFactorySaved;
constexpr uint16_t kTextSupport = ids::text::kSupport;

// Appends the lines in their order; the factory-save line only when the
// factory-date hook reports a date.
void BuildConfigDescList(framework::NamedObjectList& list);

} // namespace storage
