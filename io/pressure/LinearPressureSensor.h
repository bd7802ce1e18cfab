// LinearPressureSensor: a pressure transducer on an analog input, read
// through a straight line from its zero point (x1 mV, y1) to its span
// point (x2 mV, y2); AppPressureSensor adds the instrument's lock, the
// accepted calibration range and the enable switch.
#pragma once

#include "framework/AMXSemaphore.h"
#include "framework/LinearScale.h"
#include "framework/NamedObject.h"

namespace io {

class AnaInChannel;

class LinearPressureSensor : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 8070;

    // `unit` is the unit text ("PSIG", "IN-HG-A"); `input` may be null (the
    // sensor then reads NaN).
    LinearPressureSensor(const framework::EString& name, const framework::EString& alternate,
                         uint16_t id, const framework::EString& unit, AnaInChannel* input,
                         float x1Mv, float y1, float x2Mv, float y2);
    ~LinearPressureSensor() override;

    // NamedObject part, then x1, y1, x2, y2 (float32 each). Loading keeps
    // this sensor's own name and ID, takes only finite points and rebuilds
    // the scale (two identical points leave the previous one).
    void Serialize(framework::Archive& archive) override;

    virtual void Lock() const {}
    virtual void Unlock() const {}
    // y2 = pressure, x2 = the input's calibrated reading now; the scale is
    // rebuilt (unchanged when the points coincide). False without an input
    // or when the reading is missing.
    virtual bool SetSpan(float pressure);
    // The pressure now; force bypasses the input's held value. NaN without
    // an input.
    virtual float Read(bool force);

    // The input's calibrated millivolts (NaN without an input).
    float ReadMillivolts(bool force) const;
    const framework::NamedObject& Unit() const { return unit_; }
    AnaInChannel* Input() const { return input_; }
    // The points and the scale, under the lock.
    void Points(float& x1, float& y1, float& x2, float& y2) const;
    framework::LinearScale Scale() const;

private:
    void RebuildLocked();

    framework::NamedObject unit_;
    AnaInChannel* input_;
    float x1_, y1_, x2_, y2_;
    framework::LinearScale scale_;
};

class AppPressureSensor : public LinearPressureSensor {
public:
    // Pressure in the sensor's unit; `lock` guards the points and the enable
    // flag (the instrument's pressure-sensor semaphore).
    AppPressureSensor(const framework::EString& name, const framework::EString& alternate,
                      uint16_t id, const framework::EString& unit, AnaInChannel* input, float x1Mv,
                      float y1, float x2Mv, float y2, float spanMin, float spanMax,
                      framework::AMXSemaphore& lock);

    void Lock() const override;
    void Unlock() const override;

    float SpanMin() const { return spanMin_; }
    float SpanMax() const { return spanMax_; }
    void SetSpanRange(float spanMin, float spanMax);
    // 70 % of the millivolts that give SpanMin with the default points: a
    // calibration reading below it is refused.
    float MinReading() const { return minReading_; }
    // Whether a calibration may set the span from a reading now (forced).
    bool SpanReadingAccepted();
    bool Enabled() const;
    void SetEnabled(bool enabled);

private:
    framework::AMXSemaphore& lock_;
    float spanMin_, spanMax_;
    float minReading_;
    bool enabled_ = true;
};

} // namespace io
