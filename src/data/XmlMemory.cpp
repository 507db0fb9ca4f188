#include "data/XmlMemory.h"

namespace {
constexpr size_t kChunkBytes = 16384;
} // namespace

// A chunk is never returned; it stays reachable through the blocks that point into it, free or
// in use.
void XmlMemory::Refill(size_t sizeClass) {
    const size_t blockBytes = (sizeClass + 1) * kGranule;
    auto* chunk = static_cast<unsigned char*>(::operator new(kChunkBytes));
    for (size_t offset = 0; offset + blockBytes <= kChunkBytes; offset += blockBytes) {
        auto* block = reinterpret_cast<tFreeBlock*>(chunk + offset);
        block->next = g_freeBlocks[sizeClass];
        g_freeBlocks[sizeClass] = block;
    }
}
