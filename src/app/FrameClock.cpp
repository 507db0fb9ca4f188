/*
 * Measures application time and per-frame elapsed time against a replaceable source, or the host
 * clock when none is set. A base time gives the application time, and a last-reading mark gives
 * the elapsed time. Stop freezes both readings, and Start moves the base past the pause.
 */
#include "app/FrameClock.h"

#include "platform/Clock.h"

CFrameClock::CFrameClock() {
    Reset();
}

void CFrameClock::SetTimeSource(const ITimeSource* source) {
    m_source = source;
    Reset();
}

double CFrameClock::GetAbsoluteTime() const {
    return m_source ? m_source->Now() : Clock::Seconds();
}

void CFrameClock::Reset() {
    const double now = GetAbsoluteTime();
    m_baseTime = now;
    m_lastElapsedTime = now;
    m_stopTime = 0.0;
    m_stopped = false;
}

void CFrameClock::Start() {
    if (!m_stopped)
        return;
    const double now = GetAbsoluteTime();
    // Stopped at 10 s and started at 13 s, the base moves 3 s later, so the application time
    // resumes where it froze.
    m_baseTime += now - m_stopTime;
    m_lastElapsedTime = now;
    m_stopTime = 0.0;
    m_stopped = false;
}

void CFrameClock::Stop() {
    if (m_stopped)
        return;
    const double now = GetAbsoluteTime();
    m_stopTime = now;
    m_lastElapsedTime = now;
    m_stopped = true;
}

float CFrameClock::GetAppTime() const {
    const double now = m_stopped ? m_stopTime : GetAbsoluteTime();
    return static_cast<float>(now - m_baseTime);
}

float CFrameClock::GetElapsedTime() {
    const double now = m_stopped ? m_stopTime : GetAbsoluteTime();
    // While stopped, Stop has set the mark to the stop time, so this reads 0.
    const double elapsed = now - m_lastElapsedTime;
    m_lastElapsedTime = now;
    return static_cast<float>(elapsed);
}
