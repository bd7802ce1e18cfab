/*
 * Evaluates a named polynomial whose coefficients are kept lowest power first, and stores them
 * behind a 16-bit count.
 */
#include "io/tables/Polynomial.h"

#include "framework/Archive.h"

#include <utility>

namespace io {

Polynomial::Polynomial() {
    SetClassId(kClassId);
}

Polynomial::Polynomial(const char* name, uint16_t id, std::vector<float> coefficients)
    : framework::NamedObject(name, id), coefficients_(std::move(coefficients)) {
    SetClassId(kClassId);
}

void Polynomial::Serialize(framework::Archive& archive) {
    framework::NamedObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU16(static_cast<uint16_t>(coefficients_.size()));
        for (float c : coefficients_)
            archive.WriteFloat(c);
        return;
    }
    const int count = archive.ReadU16();
    // Read into a separate vector, so a read error keeps the coefficients held before; the name
    // part has been read by then.
    std::vector<float> read;
    read.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count && !archive.HasError(); ++i)
        read.push_back(archive.ReadFloat());
    if (!archive.HasError()) coefficients_ = std::move(read);
}

float Polynomial::Value(float x) const {
    // For the coefficients 1, 2, 3 and x = 2, v goes 3, then 3*2 + 2 = 8, then 8*2 + 1 = 17, which
    // is 1 + 2*2 + 3*4.
    float v = 0.0f;
    for (auto it = coefficients_.rbegin(); it != coefficients_.rend(); ++it)
        v = v * x + *it;
    return v;
}

float Polynomial::Coefficient(int index) const {
    // A power beyond the stored ones has coefficient 0, so the polynomial's meaning is unchanged.
    if (index < 0 || index >= Count()) return 0.0f;
    return coefficients_[static_cast<size_t>(index)];
}

void Polynomial::SetCoefficients(std::vector<float> coefficients) {
    coefficients_ = std::move(coefficients);
}

} // namespace io
