// EDigitalFilter: the interface of the smoothing filters that measured
// signals pass through (add a sample, read the filtered value).
#pragma once

#include "framework/RootObject.h"

namespace control {

class EDigitalFilter : public framework::RootObject {
public:
    ~EDigitalFilter() override = default;

    // Add (x), then the value.
    virtual float Filter(float x) {
        Add(x);
        return Value();
    }
    virtual void Add(float x) = 0;
    virtual float Value() = 0;
    virtual void Reset() = 0;
};

} // namespace control
