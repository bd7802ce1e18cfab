// The progress indicator: a bar of "_" between "[" and "]" filled as the
// progress value approaches full scale, with an optional percentage.
#pragma once

#include "framework/Forward.h"
#include "framework/RootObject.h"

#include <functional>

namespace frontpanel {

namespace messages {

class EProgressIndicator : public framework::RootObject {
public:
    EProgressIndicator(int width, float fullScale, bool showPercent);

    // Sets the progress (kept within 0 and full scale) and draws the bar.
    void SetProgress(float value);
    float Progress() const { return value_; }
    // The bar for the current value: the filled part "#", the rest "_",
    // and, when shown, the percentage centred over the bar.
    framework::EString BarText() const;

    virtual void OutputProgress(const framework::EString& text) = 0;

private:
    framework::EString empty_; // "[____...]"
    int inner_;                // width - 2
    float fullScale_;
    float perUnit_; // inner / full scale
    float value_ = 0.0f;
    float percentPerUnit_; // 100 / full scale
    bool showPercent_;
};

class AppProgressIndicator : public EProgressIndicator {
public:
    using Prompt = std::function<void(const framework::EString& text)>;

    // The text goes to `console` after `prefix`, or, with `prompt`, to the
    // prompt operation.
    AppProgressIndicator(framework::TextOutput* console, const framework::EString& prefix,
                         int width, float fullScale, bool showPercent, Prompt prompt = {});
    void OutputProgress(const framework::EString& text) override;

private:
    framework::TextOutput* const console_;
    framework::EString prefix_;
    Prompt prompt_;
};

} // namespace messages

} // namespace frontpanel
