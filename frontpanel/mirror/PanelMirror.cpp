#include "frontpanel/mirror/PanelMirror.h"

#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "frontpanel/display/EANSIDisplayWindow.h"
#include "frontpanel/keyboard/KeyMessages.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "ids/KeywordTokens.h"
#include "io/map/IOMap.h"
#include "remote/CommandArgs.h"
#include "remote/CommandTable.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"

#include <array>

namespace frontpanel {

namespace {

using remote::AtEnd;
using remote::NextInteger;
using remote::VTRProtocol;
namespace tok = remote::tok;

namespace kw = ::ids::kw;

constexpr int kMaxKeys = 10;
constexpr int kKeySettleMs = 10;
// Characters of the visible columns; 0x02 adds the hidden ones, 0x08 one
// attribute byte per cell.
constexpr uint32_t kDisplayFlags = 0x05;
constexpr uint32_t kExpandedFlag = 0x02;
constexpr uint32_t kAttributesFlag = 0x08;

// [EXP] [FOR] from the current token to the end of the line; false on any
// other token.
bool DisplayOptions(VTRProtocol& protocol, uint32_t& flags) {
    flags = kDisplayFlags;
    for (int code = protocol.Tokens().Code(); code != tok::kEndOfLine;
         code = protocol.Tokens().Next()) {
        if (code == kw::kExp)
            flags |= kExpandedFlag;
        else if (code == kw::kFor)
            flags |= kAttributesFlag;
        else
            return false;
    }
    return true;
}

// The display as two 'K' lines, one per row.
void PrintDisplay(VTRProtocol& protocol, const EANSIDisplayWindow& display, uint32_t flags) {
    const framework::EString text = display.ScreenText(flags);
    const int half = text.Length() / 2;
    protocol.Reply('K', text.Left(half));
    protocol.Reply('K', text.Mid(half));
}

void PrintLamps(VTRProtocol& protocol) {
    io::map::IOMap* map = io::map::Map();
    if (!map) return;
    protocol.Reply('K', map->Blinker().Describe(framework::fmtflags::kForcePrimary));
}

struct KeyLine {
    std::array<int, kMaxKeys> keys{};
    int count = 0;
    bool display = true;
    uint32_t flags = kDisplayFlags;
};

// key [key ...] [, check] [NODISP | [EXP] [FOR]], the current token being
// the first key. False when a key is out of range, the check is wrong or
// anything else follows.
bool ParseKeys(VTRProtocol& protocol, int keyCount, KeyLine& line) {
    int sum = 0;
    int code = protocol.Tokens().Code();
    for (; code == tok::kInteger; code = protocol.Tokens().Next()) {
        const int32_t key = protocol.Tokens().Integer();
        if (line.count == kMaxKeys || key < 0 || key >= keyCount) return false;
        line.keys[static_cast<size_t>(line.count++)] = key;
        sum += key + 1;
    }
    if (code == tok::kComma) {
        int32_t check = 0;
        if (!NextInteger(protocol, check) || check != -sum) return false;
        code = protocol.Tokens().Next();
    }
    if (code == kw::kNoDisp) {
        line.display = false;
        return AtEnd(protocol);
    }
    return DisplayOptions(protocol, line.flags);
}

// Remote keys take the path of every key press: the keyboard driver routes
// each to the activity that labelled it (a context hook replaces it).
void Press(const PanelMirrorContext& context, int key) {
    const auto message = static_cast<uint16_t>(keyboard::kKeyMessage | key);
    if (context.postKey) return context.postKey(message);
    if (keyboard::KeyboardDriver* kb = keyboard::Driver()) kb->keyPressed(key);
}

void PressKeys(VTRProtocol& protocol, const PanelMirrorContext& context) {
    KeyLine line;
    if (!context.postKey && !keyboard::Driver()) return;
    const int keys =
        keyboard::Driver() && !context.postKey ? keyboard::Driver()->KeyCount() : context.keyCount;
    if (!ParseKeys(protocol, keys, line)) return;
    for (int i = 0; i < line.count; ++i)
        Press(context, line.keys[static_cast<size_t>(i)]);
    if (!line.display || !context.display) return;
    framework::kernel::Sleep(kKeySettleMs);
    PrintDisplay(protocol, *context.display, line.flags);
}

void PanelCommand(VTRProtocol& protocol, const PanelMirrorContext& context) {
    if (!protocol.Addressed() || protocol.Tokens().Code() != tok::kK) return;
    const int code = protocol.Tokens().Next();
    uint32_t flags = kDisplayFlags;
    if (code == kw::kDisp) {
        protocol.Tokens().Next();
        if (context.display && DisplayOptions(protocol, flags))
            PrintDisplay(protocol, *context.display, flags);
    } else if (code == kw::kLed) {
        if (AtEnd(protocol)) PrintLamps(protocol);
    } else if (code == tok::kInteger) {
        PressKeys(protocol, context);
    }
}

} // namespace

void RegisterPanelMirror(const PanelMirrorContext& context, remote::CommandTable& commands) {
    commands.Register(tok::kSlash, [context](VTRProtocol& p) { PanelCommand(p, context); });
}

void RegisterPanelMirror(const PanelMirrorContext& context) {
    RegisterPanelMirror(context, remote::Commands());
}

void UnregisterPanelMirror(remote::CommandTable& commands) {
    commands.Unregister(tok::kSlash);
}

} // namespace frontpanel
