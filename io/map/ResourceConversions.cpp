/*
 * Wraps a member of the table list as an analog conversion, so that an input can use a table or a
 * polynomial through the same Convert call.
 */
#include "io/map/ResourceConversions.h"

#include "io/tables/Tables.h"

#include <cmath>
#include <limits>

namespace io {

namespace map {
namespace {

// Turns an infinite result into NaN, leaving callers one value to test for.
float FiniteOrNaN(float v) {
    return std::isfinite(v) ? v : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

float LITableConversion::Convert(float x) const {
    if (std::isnan(x)) return x;
    return FiniteOrNaN(table_.YOfX(x));
}

float PolynomialTableConversion::Convert(float x) const {
    if (std::isnan(x)) return x;
    return FiniteOrNaN(polynomial_.Value(x));
}

// The member's own kind picks the wrapper; one that is neither kind gives null.
AnalogConversionPtr ConversionOf(framework::NamedObject* member) {
    if (const LITable* table = tables::AsTable(member))
        return std::make_shared<LITableConversion>(*table);
    if (const Polynomial* polynomial = tables::AsPolynomial(member))
        return std::make_shared<PolynomialTableConversion>(*polynomial);
    return nullptr;
}

} // namespace map

} // namespace io
