/*
 * Holds the CPU-side contents of vertex buffers, index buffers and textures, and checks their lock
 * and unlock calls. Both buffer kinds use BufferMemory, which validates flags and ranges, allows
 * one lock at a time and returns a record of the finished lock. With that record, a writable
 * unlock on an attached object is reported to the device through OnUnlocked or OnLevelWritten.
 * Index buffers also cache each block's least and greatest index; every unlock marks blocks stale,
 * and IndicesWithin recomputes them when it needs them.
 */
#include "platform/DeviceResources.h"

#include <algorithm>
#include <cstring>

#include "platform/Image.h"

BufferMemory::BufferMemory(uint32_t length, uint32_t usage, Pool pool)
    : m_bytes(length, 0), m_usage(usage), m_pool(pool) {}

DeviceResult BufferMemory::Lock(uint32_t offset, uint32_t size, void*& data, uint32_t flags) {
    data = nullptr;
    const uint32_t known = LockFlags::ReadOnly | LockFlags::Discard | LockFlags::NoOverwrite;
    bool discard = (flags & LockFlags::Discard) != 0;
    bool noOverwrite = (flags & LockFlags::NoOverwrite) != 0;
    // Only one lock may be outstanding. An offset equal to Length passes here and, with size 0,
    // gives an empty range at the end.
    if (m_locked || (flags & ~known) != 0 || offset > Length())
        return kDeviceInvalidCall;
    // Discard and NoOverwrite are allowed for Dynamic buffers only, and they exclude each other
    // and ReadOnly.
    if ((discard || noOverwrite) && !(m_usage & Usage::Dynamic))
        return kDeviceInvalidCall;
    if ((discard && noOverwrite) || ((flags & LockFlags::ReadOnly) && (discard || noOverwrite)))
        return kDeviceInvalidCall;
    // Size 0 means everything from offset to the end: offset 16 in a 64-byte buffer locks 48
    // bytes.
    if (size == 0)
        size = Length() - offset;
    // The sum is widened to 64 bits so that offset plus size cannot wrap past this check.
    if (uint64_t{offset} + size > Length())
        return kDeviceInvalidCall;
    // Discard overwrites the whole buffer, not just the locked range, so the caller sees none of
    // the old contents.
    if (discard)
        std::fill(m_bytes.begin(), m_bytes.end(), kDiscardFill);
    m_locked = true;
    m_current = LockRecord{offset, size, flags};
    ++m_lockCount;
    data = m_bytes.data() + offset;
    return kDeviceOk;
}

DeviceResult BufferMemory::Unlock(LockRecord& finished) {
    if (!m_locked)
        return kDeviceInvalidCall;
    m_locked = false;
    finished = m_current;
    return kDeviceOk;
}

VertexBufferBase::VertexBufferBase(StateCacheDevice* owner, uint32_t length, uint32_t usage, uint32_t fvf,
                                   Pool pool)
    : m_link(owner, static_cast<const VertexBuffer*>(this), pool), m_memory(length, usage, pool), m_fvf(fvf) {
}

VertexBufferDesc VertexBufferBase::GetDesc() const noexcept {
    return VertexBufferDesc{m_memory.Length(), m_memory.Usage(), m_fvf, m_memory.GetPool()};
}

DeviceResult VertexBufferBase::Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags) {
    return m_memory.Lock(offset, size, data, lockFlags);
}

DeviceResult VertexBufferBase::Unlock() {
    LockRecord finished;
    DeviceResult result = m_memory.Unlock(finished);
    // A read-only lock, or a buffer that is not attached, sends no notice.
    if (DeviceSucceeded(result) && !(finished.flags & LockFlags::ReadOnly) && IsAttached())
        OnUnlocked(finished);
    return result;
}

IndexBufferBase::IndexBufferBase(StateCacheDevice* owner, uint32_t length, uint32_t usage, Pool pool)
    : m_link(owner, static_cast<const IndexBuffer*>(this), pool), m_memory(length, usage, pool) {
    // The memory starts zeroed: every block holds only index 0.
    const size_t blocks = (size_t{IndexCount()} + kIndexBlock - 1) / kIndexBlock;
    // Each entry covers kIndexBlock indices, with a flag saying whether its min and max match the
    // memory. The count rounds up, so a partial last block gets its own entry.
    m_blockMin.assign(blocks, 0);
    m_blockMax.assign(blocks, 0);
    m_blockKnown.assign(blocks, 1);
}

IndexBufferDesc IndexBufferBase::GetDesc() const noexcept {
    return IndexBufferDesc{m_memory.Length(), m_memory.Usage(), m_memory.GetPool()};
}

DeviceResult IndexBufferBase::Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags) {
    return m_memory.Lock(offset, size, data, lockFlags);
}

DeviceResult IndexBufferBase::Unlock() {
    LockRecord finished;
    DeviceResult result = m_memory.Unlock(finished);
    if (DeviceFailed(result))
        return result;
    // Even a read-only lock handed out writable memory, so its range is read again too; a
    // discard refilled the whole buffer.
    if (finished.flags & LockFlags::Discard)
        StaleBlocks(0, m_memory.Length());
    else
        StaleBlocks(finished.offset, finished.size);
    if (!(finished.flags & LockFlags::ReadOnly) && IsAttached())
        OnUnlocked(finished);
    return result;
}

void IndexBufferBase::StaleBlocks(uint32_t offset, uint32_t size) {
    const uint32_t count = IndexCount();
    if (size == 0 || count == 0)
        return;
    // Byte offsets map to 16-bit indices by halving: bytes 6 to 15 cover indices 3 to 7. The last
    // index is clamped to the final index, so the trailing byte of an odd length marks no block
    // past the end.
    const uint32_t firstBlock = offset / 2 / kIndexBlock;
    const uint32_t lastBlock = std::min((uint64_t{offset} + size - 1) / 2, uint64_t{count} - 1) / kIndexBlock;
    std::fill(m_blockKnown.begin() + firstBlock, m_blockKnown.begin() + lastBlock + 1, uint8_t{0});
}

// True when every index from start up to start+count lies in low up to high, with high excluded.
// Because high is 64-bit, a bound of 65536 admits every index. Stale block bounds are recomputed
// here, which is why the cached arrays change inside a const method.
bool IndexBufferBase::IndicesWithin(uint32_t start, uint32_t count, uint32_t low, uint64_t high) const {
    const uint16_t* indices = Indices();
    const auto inRange = [&](uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i)
            if (indices[i] < low || indices[i] >= high)
                return false;
        return true;
    };
    const uint32_t end = start + count;
    // Partial blocks at either end are read index by index; whole blocks by their bounds.
    const uint32_t firstWhole = (start + kIndexBlock - 1) / kIndexBlock, endWhole = end / kIndexBlock;
    // firstWhole rounds start up to a block boundary, and endWhole rounds end down to one. When no
    // whole block lies between them, the range is scanned directly.
    if (firstWhole >= endWhole)
        return inRange(start, end);
    if (!inRange(start, firstWhole * kIndexBlock) || !inRange(endWhole * kIndexBlock, end))
        return false;
    for (uint32_t block = firstWhole; block < endWhole; ++block) {
        if (!m_blockKnown[block]) {
            const auto [least, most] = std::minmax_element(indices + block * kIndexBlock,
                                                           indices + (block + 1) * kIndexBlock);
            m_blockMin[block] = *least;
            m_blockMax[block] = *most;
            m_blockKnown[block] = 1;
        }
        // A block passes only if both its min and max lie in range, which proves every index in
        // it.
        if (m_blockMin[block] < low || m_blockMax[block] >= high)
            return false;
    }
    return true;
}

TextureBase::TextureBase(StateCacheDevice* owner, const TextureSpec& spec,
                         std::vector<std::vector<uint8_t>> supplied)
    : m_link(owner, static_cast<const Texture*>(this), spec.pool), m_spec(spec),
      m_levels(std::move(supplied)) {}

DeviceResult TextureBase::GetLevelDesc(uint32_t level, SurfaceDesc& out) const {
    if (level >= m_spec.levels)
        return kDeviceInvalidCall;
    out = SurfaceDesc{m_spec.format, m_spec.pool, m_spec.usage, MipSide(m_spec.width, level),
                      MipSide(m_spec.height, level)};
    return kDeviceOk;
}

DeviceResult TextureBase::LockRect(uint32_t level, LockedRect& out, uint32_t lockFlags) {
    out = LockedRect{};
    bool discard = (lockFlags & LockFlags::Discard) != 0;
    // Textures allow one locked level at a time and never NoOverwrite. Discard needs Dynamic usage
    // and excludes ReadOnly, and unlike with buffers it leaves the level's bytes as they were.
    if (m_lockedLevel >= 0 || level >= m_levels.size() || (lockFlags & LockFlags::NoOverwrite) ||
        (discard && !(m_spec.usage & Usage::Dynamic)) || (discard && (lockFlags & LockFlags::ReadOnly)))
        return kDeviceInvalidCall;
    m_lockedLevel = static_cast<int>(level);
    m_lockFlags = lockFlags;
    // The pitch comes from the format and this level's width, and bits points straight into the
    // stored level.
    out.pitch = static_cast<int32_t>(LevelPitch(m_spec.format, MipSide(m_spec.width, level)));
    out.bits = m_levels[level].data();
    return kDeviceOk;
}

DeviceResult TextureBase::UnlockRect(uint32_t level) {
    // The level must be the one that is locked; a writable lock on an attached texture is reported
    // as written.
    if (m_lockedLevel < 0 || static_cast<uint32_t>(m_lockedLevel) != level)
        return kDeviceInvalidCall;
    m_lockedLevel = -1;
    if (!(m_lockFlags & LockFlags::ReadOnly) && IsAttached())
        OnLevelWritten(level);
    return kDeviceOk;
}
