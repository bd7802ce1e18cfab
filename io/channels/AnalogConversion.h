// AnalogConversion: the engineering conversion of an analog input, a typed
// object (piece-wise linear table or polynomial) that converts by its own kind.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace io {

class AnalogConversion {
public:
    enum class Kind { Table, Polynomial };

    virtual ~AnalogConversion() = default;
    virtual Kind GetKind() const = 0;
    // NaN in gives NaN out; a result that is not finite is NaN.
    virtual float Convert(float x) const = 0;
};

// Piece-wise linear through points in ascending or descending x; outside
// the points the end values hold. Fewer than two points, a repeated x or x
// that turns back make the table invalid: it answers its default.
class TableConversion : public AnalogConversion {
public:
    using Point = std::pair<float, float>;

    explicit TableConversion(std::vector<Point> points, float defaultValue = 0.0f);
    Kind GetKind() const override { return Kind::Table; }
    float Convert(float x) const override;
    bool Valid() const { return valid_; }

private:
    std::vector<Point> points_;
    float default_;
    bool valid_ = false;
    bool ascending_ = true;
};

// c0 + x * (c1 + x * (c2 + ...)); 0 without coefficients.
class PolynomialConversion : public AnalogConversion {
public:
    explicit PolynomialConversion(std::vector<float> coefficients);
    Kind GetKind() const override { return Kind::Polynomial; }
    float Convert(float x) const override;

private:
    std::vector<float> coefficients_;
};

using AnalogConversionPtr = std::shared_ptr<const AnalogConversion>;

} // namespace io
