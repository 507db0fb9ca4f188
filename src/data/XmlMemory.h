#pragma once

// Small-block memory for XML trees: nodes, attribute arrays and value texts. Loading a file builds
// thousands of them at once and the caches keep them until exit, so blocks of up to
// kMaxPooledBytes come from chunks instead of the heap; larger blocks use the heap.
//
// Every chunk is aligned to its size and starts with a header, so freeing a block finds its chunk
// from the address alone. Pool chunks are carved into per-size free lists and never returned. While
// a document arena is open (one file being parsed), blocks are cut one after the other from chunks
// of that document: building a tree is then a pointer bump and the tree lies in memory in reading
// order. A document's chunk counts its live blocks and is recycled when the last one is freed, so
// a tree of a document can still be changed and freed node by node like any other.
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
    uint32_t liveBlocks = 0; // document chunks: blocks handed out and not freed yet
    bool bDocument = false;
    bool bSealed = false; // document chunks: no more blocks will be cut from it
};

// Cuts the blocks of one document from its own chunks while it lives (see the file comment).
class tDocumentArena {
public:
    tDocumentArena();
    // Seals the last chunk; the blocks stay valid until each is freed.
    ~tDocumentArena();
    tDocumentArena(const tDocumentArena&) = delete;
    tDocumentArena& operator=(const tDocumentArena&) = delete;

    // A block of `bytes` (1..kMaxPooledBytes), 16-byte aligned.
    [[nodiscard]] void* Allocate(size_t bytes) {
        const size_t rounded = (bytes + kGranule - 1) & ~(kGranule - 1);
        if (static_cast<size_t>(m_end - m_next) < rounded)
            NextChunk();
        void* block = m_next;
        m_next += rounded;
        ++m_blocks;
        return block;
    }

private:
    void NextChunk();
    // Hands the chunk's count over to it: from now on only frees change it.
    void Seal() noexcept;

    tChunk* m_chunk = nullptr;
    unsigned char* m_next = nullptr;
    unsigned char* m_end = nullptr;
    // Blocks cut from the current chunk; its header learns the number when it is sealed (blocks
    // freed before that count down from zero, modulo 2^32).
    uint32_t m_blocks = 0;
    tDocumentArena* m_previous; // arenas nest: a document parsed while another is open
};

// One free list per size class (16, 32, ... kMaxPooledBytes).
inline tFreeBlock* g_freeBlocks[kMaxPooledBytes / kGranule] = {};
// The arena blocks come from while a document is being built, or null.
inline tDocumentArena* g_documentArena = nullptr;

// Carves a new chunk into blocks of one size class.
void Refill(size_t sizeClass);
// A document chunk lost a block: recycled once sealed and empty.
void ReleaseDocumentBlock(tChunk* chunk) noexcept;

[[nodiscard]] inline tChunk* ChunkOf(void* block) noexcept {
    return reinterpret_cast<tChunk*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kChunkBytes} - 1));
}

[[nodiscard]] inline void* Allocate(size_t bytes) {
    if (!kPooled || bytes == 0 || bytes > kMaxPooledBytes)
        return ::operator new(bytes);
    if (g_documentArena)
        return g_documentArena->Allocate(bytes);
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
    if (chunk->bDocument) {
        ReleaseDocumentBlock(chunk);
        return;
    }
    const size_t sizeClass = (bytes - 1) / kGranule;
    auto* freed = static_cast<tFreeBlock*>(block);
    freed->next = g_freeBlocks[sizeClass];
    g_freeBlocks[sizeClass] = freed;
}
} // namespace XmlMemory
