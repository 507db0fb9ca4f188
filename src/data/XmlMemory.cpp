#include "data/XmlMemory.h"

#include <vector>

namespace {

constexpr std::align_val_t kChunkAlignment{XmlMemory::kChunkBytes};
// Emptied document chunks kept for the next document: parsing file after file reuses memory
// that is still in the cache instead of asking the heap each time.
constexpr size_t kSpareChunks = 64;

std::vector<XmlMemory::tChunk*>& SpareChunks() {
    static std::vector<XmlMemory::tChunk*> spares;
    return spares;
}

XmlMemory::tChunk* NewChunk(bool document) {
    void* memory = nullptr;
    std::vector<XmlMemory::tChunk*>& spares = SpareChunks();
    if (document && !spares.empty()) {
        memory = spares.back();
        spares.pop_back();
    } else {
        memory = ::operator new(XmlMemory::kChunkBytes, kChunkAlignment);
    }
    auto* chunk = new (memory) XmlMemory::tChunk;
    chunk->bDocument = document;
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

void XmlMemory::ReleaseDocumentBlock(tChunk* chunk) noexcept {
    if (--chunk->liveBlocks == 0 && chunk->bSealed)
        RecycleChunk(chunk);
}

XmlMemory::tDocumentArena::tDocumentArena() : m_previous(g_documentArena) {
    g_documentArena = this;
    // The spare list never grows while a block is being freed.
    SpareChunks().reserve(kSpareChunks);
}

XmlMemory::tDocumentArena::~tDocumentArena() {
    g_documentArena = m_previous;
    Seal();
}

void XmlMemory::tDocumentArena::Seal() noexcept {
    if (!m_chunk)
        return;
    m_chunk->liveBlocks += m_blocks;
    m_chunk->bSealed = true;
    if (m_chunk->liveBlocks == 0)
        RecycleChunk(m_chunk);
    m_chunk = nullptr;
    m_blocks = 0;
}

void XmlMemory::tDocumentArena::NextChunk() {
    Seal();
    m_chunk = NewChunk(true);
    m_next = reinterpret_cast<unsigned char*>(m_chunk) + sizeof(tChunk);
    m_end = reinterpret_cast<unsigned char*>(m_chunk) + kChunkBytes;
}
