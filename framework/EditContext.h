// EditContext: what a front-panel Edit receives besides the format flags,
// the label (prompt) the caller wants shown; without one the object uses
// its own name.
#pragma once

#include "framework/EString.h"

namespace framework {

class EditContext {
public:
    EditContext() = default;
    explicit EditContext(const EString& label) : label_(label), hasLabel_(true) {}

    bool HasLabel() const { return hasLabel_; }
    const EString& Label() const { return label_; }
    // The label, or `fallback` when none was given.
    const EString& LabelOr(const EString& fallback) const { return hasLabel_ ? label_ : fallback; }

private:
    EString label_;
    bool hasLabel_ = false;
};

} // namespace framework
