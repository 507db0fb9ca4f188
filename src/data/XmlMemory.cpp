#include "data/XmlMemory.h"

#include <vector>

namespace {

constexpr std::align_val_t kChunkAlignment{XmlMemory::kChunkBytes};
// Emptied bump chunks kept for reuse: reading and dropping trees again and again (tools, tests)
// reuses memory that is still in the cache instead of asking the heap each time.
constexpr size_t kSpareChunks = 16;

std::vector<XmlMemory::tChunk*>& SpareChunks() {
    static std::vector<XmlMemory::tChunk*> spares;
    return spares;
}

XmlMemory::tChunk* NewChunk(bool bump) {
    void* memory = nullptr;
    std::vector<XmlMemory::tChunk*>& spares = SpareChunks();
    if (bump && !spares.empty()) {
        memory = spares.back();
        spares.pop_back();
    } else {
        memory = ::operator new(XmlMemory::kChunkBytes, kChunkAlignment);
    }
    auto* chunk = new (memory) XmlMemory::tChunk;
    chunk->bBump = bump;
    return chunk;
}

void RecycleChunk(XmlMemory::tChunk* chunk) noexcept {
    std::vector<XmlMemory::tChunk*>& spares = SpareChunks();
    if (spares.size() < kSpareChunks && spares.capacity() >= kSpareChunks) {
        spares.push_back(chunk);
        return;
    }
    ::operator delete(chunk, kChunkAlignment);
}

} // namespace

// A pool chunk is never returned; it stays reachable through the blocks that point into it, free
// or in use.
void XmlMemory::Refill(size_t sizeClass) {
    const size_t blockBytes = (sizeClass + 1) * kGranule;
    auto* chunk = reinterpret_cast<unsigned char*>(NewChunk(false));
    for (size_t offset = sizeof(tChunk); offset + blockBytes <= kChunkBytes; offset += blockBytes) {
        auto* block = reinterpret_cast<tFreeBlock*>(chunk + offset);
        block->next = g_freeBlocks[sizeClass];
        g_freeBlocks[sizeClass] = block;
    }
}

void XmlMemory::ReleaseBumpBlock(tChunk* chunk, size_t rounded) noexcept {
    chunk->liveBytes -= static_cast<uint32_t>(rounded);
    if (chunk->liveBytes == 0 && chunk->bSealed)
        RecycleChunk(chunk);
}

XmlMemory::tDocumentScope::tDocumentScope() {
    // The spare list never grows while a block is being freed.
    SpareChunks().reserve(kSpareChunks);
    ++g_bump.openDocuments;
}

void XmlMemory::NextBumpChunk() {
    if (tChunk* full = g_bump.chunk) {
        full->liveBytes += static_cast<uint32_t>(g_bump.next - reinterpret_cast<unsigned char*>(full + 1));
        full->bSealed = true;
        if (full->liveBytes == 0)
            RecycleChunk(full);
    }
    g_bump.chunk = NewChunk(true);
    g_bump.next = reinterpret_cast<unsigned char*>(g_bump.chunk) + sizeof(tChunk);
    g_bump.end = reinterpret_cast<unsigned char*>(g_bump.chunk) + kChunkBytes;
}
