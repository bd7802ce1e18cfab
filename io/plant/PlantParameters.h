// The plant's parameters: every physical constant and fault of the model,
// by name, with its default, limits and unit. Faults are parameters, so a
// SET injects them and a CLEAR repairs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plant {

enum class ParamKind : uint8_t { Number, Switch, Text };

struct ParamInfo {
    std::string name;
    ParamKind kind = ParamKind::Number;
    double defaultValue = 0.0;
    double low = 0.0, high = 0.0; // numbers: the accepted range
    std::string unit;             // shown after the value
    std::string defaultText;      // texts
    int decimals = 3;
};

// One value per parameter, in the order of the table.
class Parameters {
public:
    Parameters();

    // Index of a name (case-insensitive), or -1.
    int find(std::string_view name) const;
    const ParamInfo& info(int index) const { return infos()[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(infos().size()); }

    double number(int index) const { return numbers_[static_cast<size_t>(index)]; }
    const std::string& text(int index) const { return texts_[static_cast<size_t>(index)]; }
    // Refused (false) outside the range, of the wrong kind, or (texts) over
    // 200 characters or holding a control character.
    bool setNumber(int index, double value);
    bool setText(int index, std::string_view value);
    void reset(int index);
    void resetAll();
    bool isDefault(int index) const;
    // The value with its unit, as PRINT shows it.
    std::string show(int index) const;

    // By name, for the model (the name must exist).
    double operator[](std::string_view name) const;
    const std::string& textOf(std::string_view name) const;

    static const std::vector<ParamInfo>& infos();

private:
    std::vector<double> numbers_;
    std::vector<std::string> texts_;
};

// The valve signals the plant knows, relay board then valve board.
const std::vector<std::string>& ValveNames();

} // namespace plant
