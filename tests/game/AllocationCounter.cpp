#include "AllocationCounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VL_COUNT_THROUGH_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_COUNT_THROUGH_SANITIZER 1
#endif
#endif

#if VL_COUNT_THROUGH_SANITIZER
// The sanitizer runtime's hook registration; GCC ships the runtime but not the header that
// declares it. Returns 0 when every hook slot is taken.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
                                                        void (*onFree)(const volatile void*));
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void CountOne() noexcept {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

#if VL_COUNT_THROUGH_SANITIZER
// Under the address sanitizer its allocator stays in place: a replaced operator new would hand
// out blocks the sanitizer's own forms then free, or the other way round, which it reports as a
// mismatch. Its malloc hook sees every allocation, whichever form made it.
bool g_hooked = false;

void OnAllocation(const volatile void*, std::size_t) {
    CountOne();
}
void OnFree(const volatile void*) {}
#endif

} // namespace

void StartCountingAllocations() {
#if VL_COUNT_THROUGH_SANITIZER
    if (!g_hooked && __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree) == 0) {
        std::fputs("cannot count allocations: no free malloc hook\n", stderr);
        std::abort();
    }
    g_hooked = true;
#endif
    g_allocations = 0;
    g_counting = true;
}

long StopCountingAllocations() {
    g_counting = false;
    return g_allocations;
}

#if !VL_COUNT_THROUGH_SANITIZER
// The library's array and nothrow forms forward to these, so every allocation is counted and
// every block goes back to the allocator that made it.
[[gnu::noinline]] void* operator new(std::size_t size) {
    CountOne();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
    CountOne();
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a whole number of alignments.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#endif
