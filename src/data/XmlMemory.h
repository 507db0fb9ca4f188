#pragma once

// Small-block memory for XML trees: nodes, attribute arrays and value texts. Loading a file builds
// thousands of them at once and the caches keep them until exit, so blocks of up to
// kMaxPooledBytes come from chunks instead of the heap; larger blocks use the heap.
//
// Every chunk is aligned to its size and starts with a header, so freeing a block finds its chunk
// from the address alone. Pool chunks are carved into per-size free lists and never returned.
// While a document is being read (tDocumentScope), blocks are instead cut one after the other
// from a bump chunk shared by all documents: building a tree is then a pointer bump, a tree lies
// in memory in reading order, and small files share chunks. A bump chunk counts the bytes of its
// live blocks and is recycled once it is full and its last block is freed, so a tree read from a
// file can still be changed and freed node by node like any other.
//
// Single-threaded, like the trees. Under AddressSanitizer every block uses the heap so that a use
// after free is still caught.

#include <cstddef>
#include <cstdint>
#include <new>

namespace XmlMemory {
inline constexpr size_t kMaxPooledBytes = 160;
inline constexpr size_t kGranule = 16;
inline constexpr size_t kChunkBytes = 64 * 1024;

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

// The first bytes of every chunk.
struct alignas(kGranule) tChunk {
    // Bump chunks: bytes of the blocks handed out and not freed yet. Counted in bytes so that
    // cutting a block touches nothing but the cursor: the chunk learns what was cut from the
    // cursor's position when it is sealed (blocks freed before that count down from zero,
    // modulo 2^32).
    uint32_t liveBytes = 0;
    bool bBump = false;
    bool bSealed = false; // bump chunks: full, no more blocks will be cut from it
};

// Where blocks are cut while a document is being read.
struct tBumpState {
    tChunk* chunk = nullptr;
    unsigned char* next = nullptr;
    unsigned char* end = nullptr;
    int openDocuments = 0;
};

// One free list per size class (16, 32, ... kMaxPooledBytes).
inline tFreeBlock* g_freeBlocks[kMaxPooledBytes / kGranule] = {};
inline tBumpState g_bump;

// While one lives, the blocks allocated are cut from the bump chunk (see the file comment).
class tDocumentScope {
public:
    tDocumentScope();
    ~tDocumentScope() { --g_bump.openDocuments; }
    tDocumentScope(const tDocumentScope&) = delete;
    tDocumentScope& operator=(const tDocumentScope&) = delete;
};

// Seals the full bump chunk and starts another.
void NextBumpChunk();

// Carves a new chunk into blocks of one size class.
void Refill(size_t sizeClass);
// A bump chunk lost a block of `rounded` bytes: recycled once sealed and empty.
void ReleaseBumpBlock(tChunk* chunk, size_t rounded) noexcept;

// The bytes a pooled block of at least `bytes` really holds: a whole number of granules.
[[nodiscard]] constexpr size_t RoundToGranule(size_t bytes) noexcept {
    return (bytes + kGranule - 1) & ~(kGranule - 1);
}

[[nodiscard]] inline tChunk* ChunkOf(void* block) noexcept {
    return reinterpret_cast<tChunk*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kChunkBytes} - 1));
}

[[nodiscard]] inline void* Allocate(size_t bytes) {
    if (!kPooled || bytes == 0 || bytes > kMaxPooledBytes)
        return ::operator new(bytes);
    if (g_bump.openDocuments > 0) {
        const size_t rounded = RoundToGranule(bytes);
        if (static_cast<size_t>(g_bump.end - g_bump.next) < rounded)
            NextBumpChunk();
        void* block = g_bump.next;
        g_bump.next += rounded;
        return block;
    }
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
    tChunk* chunk = ChunkOf(block);
    if (chunk->bBump) {
        ReleaseBumpBlock(chunk, RoundToGranule(bytes));
        return;
    }
    const size_t sizeClass = (bytes - 1) / kGranule;
    auto* freed = static_cast<tFreeBlock*>(block);
    freed->next = g_freeBlocks[sizeClass];
    g_freeBlocks[sizeClass] = freed;
}
} // namespace XmlMemory
