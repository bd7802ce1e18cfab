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
    int Find(std::string_view name) const;
    const ParamInfo& Info(int index) const { return Infos()[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(Infos().size()); }

    double Number(int index) const { return numbers_[static_cast<size_t>(index)]; }
    const std::string& Text(int index) const { return texts_[static_cast<size_t>(index)]; }
    // Refused (false) outside the range, of the wrong kind, or (texts) over
    // 200 characters or holding a control character.
    bool SetNumber(int index, double value);
    bool SetText(int index, std::string_view value);
    void Reset(int index);
    void ResetAll();
    bool IsDefault(int index) const;
    // The value with its unit, as PRINT shows it.
    std::string Show(int index) const;

    // By name, for the model (the name must exist).
    double operator[](std::string_view name) const;
    const std::string& TextOf(std::string_view name) const;

    static const std::vector<ParamInfo>& Infos();

private:
    std::vector<double> numbers_;
    std::vector<std::string> texts_;
};

// The valve signals the plant knows, relay board then valve board.
const std::vector<std::string>& ValveNames();

} // namespace plant
