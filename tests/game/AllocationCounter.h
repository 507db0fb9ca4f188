#pragma once

// Counts the heap allocations of this test executable, from any thread, whatever made them:
// plain, array, nothrow or aligned operator new, or a library's own buffer.

// Starts counting from zero.
void StartCountingAllocations();
// Stops counting; the number of allocations made since the start.
[[nodiscard]] long StopCountingAllocations();
