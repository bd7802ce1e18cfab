// Analog input conversions made from the members of the table list: each
// converts by the kind of object it was made from, whatever kind a channel's
// flags name.
#pragma once

#include "framework/Forward.h"
#include "io/channels/AnalogConversion.h"
#include "io/tables/LITable.h"
#include "io/tables/Polynomial.h"

namespace io {

namespace map {

// y of x through a copy of the table.
class LITableConversion : public AnalogConversion {
public:
    explicit LITableConversion(const LITable& table) : table_(table) {}
    Kind GetKind() const override { return Kind::Table; }
    float Convert(float x) const override;
    const LITable& Table() const { return table_; }

private:
    LITable table_;
};

// The value of a copy of the polynomial.
class PolynomialTableConversion : public AnalogConversion {
public:
    explicit PolynomialTableConversion(const Polynomial& polynomial) : polynomial_(polynomial) {}
    Kind GetKind() const override { return Kind::Polynomial; }
    float Convert(float x) const override;
    const Polynomial& Coefficients() const { return polynomial_; }

private:
    Polynomial polynomial_;
};

// The conversion of a table-list member by its class id; null for anything
// that is neither a table nor a polynomial (and for null).
AnalogConversionPtr ConversionOf(framework::NamedObject* member);

} // namespace map

} // namespace io
