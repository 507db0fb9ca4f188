#pragma once

// The host's high-resolution clock. The frame clock built on it lives in app/ and takes any
// time source, so that its rules can be tested with a fake one.

#include <cstdint>

namespace Clock {

// Seconds since an arbitrary fixed point (performance counter / its frequency).
[[nodiscard]] double Seconds();
// Blocks the calling thread for `milliseconds`.
void Sleep(uint32_t milliseconds);
// The process id, as the external call-stack viewer and its shared memory name it.
[[nodiscard]] uint32_t ProcessId();

} // namespace Clock
