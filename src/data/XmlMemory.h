#pragma once

// Small-block memory for XML trees. Loading a file builds thousands of nodes and attribute
// arrays at once and the caches keep them until exit, so blocks of up to kMaxPooledBytes come
// from per-size free lists carved out of chunks that are never returned; larger blocks use the
// heap. Single-threaded, like the trees. Under AddressSanitizer every block uses the heap so
// that a use after free is still caught.

#include <cstddef>
#include <new>

namespace XmlMemory {
inline constexpr size_t kMaxPooledBytes = 160;
inline constexpr size_t kGranule = 16;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
#else
inline constexpr bool kPooled = true;
#endif

struct tFreeBlock {
    tFreeBlock* next;
};
// One free list per size class (16, 32, ... kMaxPooledBytes).
inline tFreeBlock* g_freeBlocks[kMaxPooledBytes / kGranule] = {};

// Carves a new chunk into blocks of one size class.
void Refill(size_t sizeClass);

[[nodiscard]] inline void* Allocate(size_t bytes) {
    if (!kPooled || bytes == 0 || bytes > kMaxPooledBytes)
        return ::operator new(bytes);
    const size_t sizeClass = (bytes - 1) / kGranule;
    if (!g_freeBlocks[sizeClass])
        Refill(sizeClass);
    tFreeBlock* block = g_freeBlocks[sizeClass];
    g_freeBlocks[sizeClass] = block->next;
    return block;
}

// `bytes` must be the size given to Allocate.
inline void Free(void* block, size_t bytes) noexcept {
    if (!block)
        return;
    if (!kPooled || bytes == 0 || bytes > kMaxPooledBytes) {
        ::operator delete(block);
        return;
    }
    const size_t sizeClass = (bytes - 1) / kGranule;
    auto* freed = static_cast<tFreeBlock*>(block);
    freed->next = g_freeBlocks[sizeClass];
    g_freeBlocks[sizeClass] = freed;
}
} // namespace XmlMemory
