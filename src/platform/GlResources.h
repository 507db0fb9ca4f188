#pragma once

// GlDevice's buffers and textures: the CPU copy of DeviceResources plus a GL object that is
// updated when a write lock closes. Internal to the GL back end.
//
// Dynamic buffers have no GL buffer (name 0): they are drawn straight from their CPU copy, so GL
// copies only the vertices a draw uses. A GL buffer would need the whole locked range uploaded
// on every unlock, and callers lock dynamic buffers from an offset to the end.

#include <array>
#include <cstdint>

#include "platform/DeviceResources.h"

class GlDevice;

class GlVertexBuffer final : public VertexBufferBase {
public:
    GlVertexBuffer(GlDevice& device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    ~GlVertexBuffer() override;
    // 0 for a dynamic buffer.
    [[nodiscard]] uint32_t GetName() const noexcept { return m_name; }

private:
    void OnUnlocked(const LockRecord& lock) override;
    GlDevice& m_device;
    uint32_t m_name = 0;
};

class GlIndexBuffer final : public IndexBufferBase {
public:
    GlIndexBuffer(GlDevice& device, uint32_t length, uint32_t usage, Pool pool);
    ~GlIndexBuffer() override;
    [[nodiscard]] uint32_t GetName() const noexcept { return m_name; }

private:
    void OnUnlocked(const LockRecord& lock) override;
    GlDevice& m_device;
    uint32_t m_name = 0;
};

class GlTexture final : public TextureBase {
public:
    GlTexture(GlDevice& device, const TextureSpec& spec, std::vector<std::vector<uint8_t>> supplied);
    ~GlTexture() override;
    [[nodiscard]] uint32_t GetName() const noexcept { return m_name; }

    // Sampler state last given to the GL texture object: min, mag, mip filter, address u, v.
    std::array<uint32_t, 5> appliedSampler{};

private:
    void OnLevelWritten(uint32_t level) override;
    void Upload(uint32_t level, bool allocate);
    GlDevice& m_device;
    uint32_t m_name = 0;
};
