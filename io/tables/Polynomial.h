// Polynomial: a named conversion c0 + x * (c1 + x * (c2 + ...)), used by the
// analog inputs for sensor conversion.
#pragma once

#include "framework/NamedObject.h"

#include <vector>

namespace io {

class Polynomial : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 9539;

    Polynomial();
    Polynomial(const char* name, uint16_t id, std::vector<float> coefficients);

    // The NamedObject part, the count (u16) and the coefficients, c0 first.
    void Serialize(framework::Archive& archive) override;

    // Horner's rule from the highest coefficient down; 0 without coefficients.
    float Value(float x) const;

    int Count() const { return static_cast<int>(coefficients_.size()); }
    float Coefficient(int index) const;
    void SetCoefficients(std::vector<float> coefficients);

private:
    std::vector<float> coefficients_;
};

} // namespace io
