// FrontPanelModel: what the front-panel window shows, cut from snapshots of
// the 2 x 50 character screen: mode and message fields, a standing table of
// concentration rows, soft-key labels and lamps. No toolkit inside.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace host {

struct PanelColour {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const PanelColour&) const = default;
};

namespace panel_colours {
constexpr PanelColour kFieldText{0, 122, 228};
constexpr PanelColour kFieldBackground{0, 58, 102};
constexpr PanelColour kRowText{150, 180, 255};
constexpr PanelColour kBanner{111, 111, 111};
constexpr PanelColour kLampLabel{0, 0, 33};
constexpr PanelColour kKeyText{20, 20, 20};
} // namespace panel_colours

// The window colour of a screen foreground colour (0 to 7).
PanelColour ScreenColour(int foreground);

// True when the text of columns 31 to 49 is a concentration entry.
bool IsConcentrationField(const std::string& text);

// One text control: its text, colour and whether it blinks.
struct PanelField {
    std::string text;
    PanelColour colour = panel_colours::kFieldText;
    bool blink = false;
    bool operator==(const PanelField&) const = default;
};

// The four controls of one concentration row as shown.
struct ConcentrationRowView {
    PanelField label, target, actual, unit;
};

// One lamp of the signal blinker, as the window asks for it.
struct LampRecord {
    std::string name;
    int state = 0; // 0 off, 1 on, 2 blinking
};

class FrontPanelModel {
public:
    static constexpr int kRows = 4;
    static constexpr int kKeys = 8;
    static constexpr int kLamps = 3;

    // Cuts one screen snapshot (characters and cell codes, row 0 then row 1).
    void ShowScreen(const std::string& characters, const std::string& codes);
    // The one-second tick with the lamp records (up to three; none leaves
    // the lamps alone).
    void Tick(const LampRecord* records, int count);

    const PanelField& Mode() const { return mode_; }
    const PanelField& Message() const { return message_; }
    ConcentrationRowView RowView(int row) const;
    const std::string& KeyLabel(int key) const { return keys_[static_cast<size_t>(key)]; }
    bool KeyEnabled(int key) const { return !KeyLabel(key).empty(); }
    // Lamp types: 0 red, 1 green, 2 yellow.
    int LampType(int lamp) const;
    int LampState(int lamp) const { return lamps_[static_cast<size_t>(lamp)].state; }
    bool LampLit(int lamp) const;
    const std::string& LampLabel(int lamp) const { return lamps_[static_cast<size_t>(lamp)].label; }
    // Blinking text shows while this is true (odd ticks).
    bool BlinkPhaseOn() const { return blinkOn_; }
    uint64_t Ticks() const { return ticks_; }
    bool BannerShowing() const { return banner_; }

private:
    struct Row {
        std::string label, target, actual, codes;
        PanelColour colour = panel_colours::kRowText;
    };
    struct Lamp {
        int state = 0;
        std::string label;
    };

    bool ShowBanner(const std::string& characters);
    void UpdateRows(const std::string& text, const std::string& codes);
    void ClearRows();
    void SetKeys(const std::string& row1);

    PanelField mode_, message_;
    std::array<Row, kRows> rows_{};
    std::array<std::string, kKeys> keys_{};
    std::array<Lamp, kLamps> lamps_{};
    bool banner_ = false;
    bool rowsCleared_ = false;
    bool lampLabelsSet_ = false;
    bool blinkOn_ = true;
    uint64_t ticks_ = 0;
};

} // namespace host
