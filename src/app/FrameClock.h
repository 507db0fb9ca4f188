#pragma once

// The frame clock: reset, start, stop and three readings. Stopping freezes it (the application
// time stands still and the elapsed time reads 0); starting again adds the stopped interval to
// the base, so paused time never reaches the game. Time comes from a replaceable source:
// the host's performance counter normally, a fake one in tests, a stepped one in fixed-step runs.

#include "core/Singleton.h"

class ITimeSource {
public:
    virtual ~ITimeSource() = default;
    // Seconds since any fixed point; never decreases.
    [[nodiscard]] virtual double Now() const = 0;
};

// A time source that moves only when told to: fixed-step runs and tests.
class CManualTimeSource final : public ITimeSource {
public:
    [[nodiscard]] double Now() const override { return m_now; }
    void Advance(double seconds) noexcept { m_now += seconds; }
    void Set(double seconds) noexcept { m_now = seconds; }

private:
    double m_now = 0.0;
};

class CFrameClock : public tmSingleton<CFrameClock> {
public:
    CFrameClock();

    // Not owned; nullptr returns to the host clock. The clock is reset on every change.
    void SetTimeSource(const ITimeSource* source);

    void Reset();
    void Start();
    void Stop();
    [[nodiscard]] bool IsStopped() const noexcept { return m_stopped; }

    [[nodiscard]] double GetAbsoluteTime() const;
    // Seconds the clock has run since Reset, stopped intervals left out.
    [[nodiscard]] float GetAppTime() const;
    // Seconds since the previous elapsed-time reading (0 while stopped).
    [[nodiscard]] float GetElapsedTime();

private:
    const ITimeSource* m_source = nullptr;
    double m_baseTime = 0.0;
    double m_stopTime = 0.0;
    double m_lastElapsedTime = 0.0;
    bool m_stopped = false;
};
