/*
 * Cuts a two-row character screen into display fields and keeps what a single snapshot does not
 * carry. ShowScreen tries ShowBanner first; failing that, it slices row 0 into mode, message and
 * an optional concentration entry for UpdateRows, and row 1 into key labels. A snapshot holds at
 * most one entry, so rows_ fills up over several of them, and RowView splits a stored row for
 * drawing. Tick runs apart from this and sets the lamps and the blink phase.
 */
#include "host/panel/FrontPanelModel.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

constexpr uint8_t kPlainCode = 0x80;
constexpr uint8_t kBlinkCode = 0x40;

std::string Sub(const std::string& s, size_t position, size_t count) {
    // substr throws when the start lies past the end; here a short row simply gives an empty
    // field.
    return position < s.size() ? s.substr(position, count) : std::string();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

std::string TrimRight(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::string Trim(const std::string& s) {
    return TrimRight(TrimLeft(s));
}

uint8_t CodeAt(const std::string& codes, size_t column) {
    // A column without a code counts as plain: 0x80 has colour bits 0 and no blink bit.
    return column < codes.size() ? static_cast<uint8_t>(codes[column]) : kPlainCode;
}

PanelField Field(const std::string& text, uint8_t code) {
    return {Trim(text), ScreenColour(code & 7), (code & kBlinkCode) != 0};
}

// A decimal number, possibly after blanks and a sign.
bool ReadsAsNumber(const std::string& s) {
    // Only the start has to match: "12.3 PPM1" passes, while "+." fails for want of a digit.
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        digits = (++i, true);
    if (i < s.size() && s[i] == '.') ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        digits = (++i, true);
    return digits;
}

// The part must not be empty: an empty one is found again at once and the loop would not end.
void EraseAll(std::string& s, const std::string& part) {
    for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p))
        s.erase(p, part.size());
}

// "XXXX" becomes "------"; each widened run repeats the code of its X's.
void DashMissingValues(std::string& value, std::string& codes) {
    for (size_t p = value.find("XXXX"); p != std::string::npos; p = value.find("XXXX", p + 6)) {
        value.replace(p, 4, "------");
        // The text grew by two characters, so two codes go in at the same place to keep the
        // strings in step; on entry codes must be as long as value.
        codes.insert(p, 2, codes[p]);
    }
}

// The text up to its last space, trimmed (the whole text without a space).
std::string BeforeLastSpace(const std::string& s) {
    const size_t p = s.rfind(' ');
    return Trim(p == std::string::npos ? s : s.substr(0, p));
}

} // namespace

PanelColour ScreenColour(int foreground) {
    switch (foreground & 7) {
    case 0:
        return {0, 0, 0};
    case 1:
        return {245, 0, 0};
    case 7:
        return panel_colours::kFieldBackground;
    default:
        return panel_colours::kFieldText;
    }
}

bool IsConcentrationField(const std::string& text) {
    if (text.size() < 7) return false;
    const size_t e = text.find('=');
    // The name before '=' has one to four characters; in "CO2= 12.3 PPM1" the sign is at index 3.
    if (e == std::string::npos || e < 1 || e > 4) return false;
    const std::string rest = text.substr(e + 1) + " ";
    return ReadsAsNumber(rest) || rest.find("XXXX") != std::string::npos ||
           rest.find("OFF") != std::string::npos || rest.find("ZERO") != std::string::npos;
}

void FrontPanelModel::ShowScreen(const std::string& characters, const std::string& codes) {
    std::string chars = characters;
    // The padding also lets ShowBanner read characters[0] without a length check.
    if (chars.size() < 80) chars.resize(80, ' ');
    if (ShowBanner(chars)) return;
    banner_ = false;
    const size_t half = chars.size() / 2;
    const std::string row0 = chars.substr(0, half);
    // Codes count only if there is one for each character of the padded screen; otherwise the
    // whole row is plain.
    const std::string codes0 =
        codes.size() == chars.size() ? codes.substr(0, half) : std::string(half, char(kPlainCode));

    mode_ = Field(Sub(row0, 0, 12), CodeAt(codes0, 0));
    // An entry needs a blank in column 30 and takes columns 31 to 49; the message then stops at
    // column 30 (12 + 19 = 31) instead of running on to 49.
    const bool concentration = Sub(row0, 30, 1) == " " && IsConcentrationField(Sub(row0, 31, 19));
    message_ = Field(Sub(row0, 12, concentration ? 19 : 38), CodeAt(codes0, 12));
    if (concentration)
        UpdateRows(Sub(row0, 31, 19), Sub(codes0, 31, 19));
    else
        UpdateRows(std::string(), std::string());
    SetKeys(chars.substr(half));
}

bool FrontPanelModel::ShowBanner(const std::string& characters) {
    if (characters[0] != ':') return false;
    // The wipe happens once, on entering the banner state; further banners replace only the
    // message until an ordinary screen resets banner_.
    if (!banner_) {
        ClearRows();
        keys_.fill(std::string());
        mode_.text.clear();
        mode_.blink = false;
        banner_ = true;
    }
    // The banner line is row 0; row 1 may still hold older text.
    message_ = {Trim(characters.substr(1, characters.size() / 2 - 1)), panel_colours::kBanner,
                false};
    return true;
}

void FrontPanelModel::UpdateRows(const std::string& text, const std::string& codes) {
    if (!IsConcentrationField(text)) {
        // The first screen without an entry empties the table; the flag spares the following ones
        // the work until an entry arrives.
        if (!rowsCleared_) ClearRows();
        rowsCleared_ = true;
        return;
    }
    rowsCleared_ = false;
    const size_t e = text.find('=');
    std::string label = TrimLeft(text.substr(0, e));
    label.resize(4, ' ');
    std::string value = TrimRight(text.substr(e + 1));
    std::string valueCodes = Sub(codes, e + 1, value.size());
    valueCodes.resize(value.size(), char(kPlainCode));

    if (value.empty() || value.back() < '0' || value.back() > '3') return; // not a pair 0 to 3
    // The last character picks the row and is then cut off: "CO2= 12.3 PPM1" leaves " 12.3 PPM"
    // for row 1.
    Row& row = rows_[static_cast<size_t>(value.back() - '0')];
    value.pop_back();
    valueCodes.pop_back();
    DashMissingValues(value, valueCodes);
    // A capital first letter marks an actual value and sets the label. Otherwise only the target
    // changes, and RowView shows nothing of it until the row has a label.
    if (std::isupper(static_cast<unsigned char>(label[0]))) {
        row.label = label;
        row.actual = value;
        row.colour = panel_colours::kRowText;
    } else {
        row.target = value;
    }
    row.codes = valueCodes;
}

void FrontPanelModel::ClearRows() {
    for (Row& row : rows_) {
        row.label.clear();
        row.target.clear();
        row.actual.clear();
    }
}

void FrontPanelModel::SetKeys(const std::string& row1) {
    // Keys lie five columns apart, so key 3 reads columns 15 to 19; a blank cut leaves the label
    // empty and the key disabled.
    for (size_t k = 0; k < keys_.size(); ++k)
        keys_[k] = Trim(Sub(row1, k * 5, 5));
}

ConcentrationRowView FrontPanelModel::RowView(int index) const {
    const Row& row = rows_[static_cast<size_t>(index)];
    ConcentrationRowView view;
    const std::string label = Trim(row.label);
    if (label.empty()) return view;
    // The code of the first character after '=' alone decides whether value and unit blink.
    const bool blink = !row.codes.empty() && (CodeAt(row.codes, 0) & kBlinkCode) != 0;
    view.label = {label.substr(label.size() > 4 ? label.size() - 4 : 0), row.colour, false};
    view.target = {BeforeLastSpace(row.target), row.colour, false};
    // " 12.3 PPM" splits at its last space into "12.3" and "PPM".
    const size_t space = row.actual.rfind(' ');
    view.actual = {BeforeLastSpace(row.actual).substr(0, 9), row.colour, blink};
    view.unit = {space == std::string::npos ? std::string() : row.actual.substr(space + 1),
                 row.colour, blink};
    return view;
}

void FrontPanelModel::Tick(const LampRecord* records, int count) {
    // Taken before the count goes up, so the first tick turns the blink phase off and the second
    // turns it on.
    const bool odd = (ticks_ & 1) != 0;
    const int n = records == nullptr ? 0 : std::min(count, kLamps);
    for (int i = 0; i < n; ++i) {
        Lamp& lamp = lamps_[static_cast<size_t>(i)];
        lamp.state = records[i].state;
        // Names are read only on the first tick that brings records; later ones change just the
        // state.
        if (lampLabelsSet_) continue;
        lamp.label = records[i].name;
        EraseAll(lamp.label, "_LED");
        EraseAll(lamp.label, "_TIMER");
    }
    if (n > 0) lampLabelsSet_ = true;
    blinkOn_ = odd;
    ++ticks_;
}

int FrontPanelModel::LampType(int lamp) const {
    static constexpr int kTypes[kLamps] = {1, 2, 0}; // green, yellow, red
    return kTypes[lamp];
}

bool FrontPanelModel::LampLit(int lamp) const {
    const int state = LampState(lamp);
    // A blinking lamp follows the same phase as the blinking texts.
    return state == 1 || (state == 2 && blinkOn_ && ticks_ > 0);
}

} // namespace host
