#pragma once

// Small-block memory for XML trees. Loading a file builds thousands of nodes and attribute
// arrays at once and the caches keep them until exit, so blocks of up to kMaxPooledBytes come
// from per-size free lists carved out of chunks that are never returned; larger blocks use the
// heap. Single-threaded, like the trees. Under AddressSanitizer every block uses the heap so
// that a use after free is still caught.

#include <cstddef>
#include <new>

namespace XmlMemory {
inline constexpr size_t kMaxPooledBytes = 128;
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
// One free list per size class (16, 32, ... 128 bytes).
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

// Standard allocator over XmlMemory, for the attribute arrays of nodes.
template <class T> struct tXmlAllocator {
    using value_type = T;

    tXmlAllocator() noexcept = default;
    template <class U> tXmlAllocator(const tXmlAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(size_t count) {
        return static_cast<T*>(XmlMemory::Allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { XmlMemory::Free(block, count * sizeof(T)); }

    template <class U> bool operator==(const tXmlAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const tXmlAllocator<U>&) const noexcept { return false; }
};
