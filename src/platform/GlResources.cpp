/*
 * Creates the GL objects behind the device's vertex buffers, index buffers and textures, and
 * copies their CPU-side bytes into them. Buffers that are not dynamic get a GL buffer filled at
 * construction, and each closed write lock re-uploads the locked range through UploadBuffer.
 * Textures allocate every supplied level at construction and update a level with a sub-image
 * upload when it is written. Compressed formats are decoded to 32-bit ARGB first. All binding goes
 * through the device's GlStateShadow, and each destructor that deletes a name asks the device to
 * forget cached bindings.
 */
#include "platform/GlResources.h"

#include "platform/GlDevice.h"
#include "platform/GlHeaders.h"
#include "platform/Image.h"

namespace {

GLenum BufferUsage(uint32_t usage) {
    return (usage & Usage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

void UploadBuffer(GlStateShadow& gl, GLenum target, GLuint name, const BufferMemory& memory,
                  const LockRecord& lock, uint32_t usage) {
    gl.BindBuffer(target, name);
    // A discard orphans the old storage, so GL need not wait for draws still reading it.
    if (lock.flags & LockFlags::Discard)
        glBufferData(target, memory.Length(), nullptr, BufferUsage(usage));
    // A zero-size lock uploads nothing. The source and destination offsets match, so the GL buffer
    // mirrors the CPU copy byte for byte.
    if (lock.size > 0)
        glBufferSubData(target, lock.offset, lock.size, memory.Data() + lock.offset);
}

struct UploadFormat {
    GLint internal;
    GLenum format, type;
};

// The BGRA order with packed REV types reads each ARGB word in its in-memory order. X8 and X1
// formats get alpha-less internal formats, so their padding bits are ignored.
UploadFormat FormatFor(PixelFormat format) {
    switch (format) {
    case PixelFormat::X8R8G8B8:
        return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PixelFormat::R5G6B5:
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::X1R5G5B5:
        return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case PixelFormat::A1R5G5B5:
        return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case PixelFormat::A4R4G4B4:
        return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default:
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; // A8R8G8B8 and decoded DXT
    }
}

} // namespace

GlVertexBuffer::GlVertexBuffer(GlDevice& device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : VertexBufferBase(&device, length, usage, fvf, pool), m_device(device) {
    // With no GL buffer, m_name stays 0. OnUnlocked then uploads nothing and the destructor
    // deletes nothing.
    if (usage & Usage::Dynamic)
        return; // drawn from the CPU copy (see GlResources.h)
    glGenBuffers(1, &m_name);
    // Binding through the shadow keeps its cached GL_ARRAY_BUFFER name correct. A raw glBindBuffer
    // would leave that cache stale.
    device.GetGlShadow().BindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, length, Memory().Data(), BufferUsage(usage));
}

GlVertexBuffer::~GlVertexBuffer() {
    // GL unbinds a deleted buffer that is still bound, so the shadow's cached buffer names and
    // pointers must be dropped after the delete.
    if (IsAttached() && m_name) {
        glDeleteBuffers(1, &m_name);
        m_device.ForgetGlBindings();
    }
}

void GlVertexBuffer::OnUnlocked(const LockRecord& lock) {
    if (m_name)
        UploadBuffer(m_device.GetGlShadow(), GL_ARRAY_BUFFER, m_name, Memory(), lock, GetDesc().usage);
}

GlIndexBuffer::GlIndexBuffer(GlDevice& device, uint32_t length, uint32_t usage, Pool pool)
    : IndexBufferBase(&device, length, usage, pool), m_device(device) {
    if (usage & Usage::Dynamic)
        return;
    glGenBuffers(1, &m_name);
    device.GetGlShadow().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, length, Memory().Data(), BufferUsage(usage));
}

GlIndexBuffer::~GlIndexBuffer() {
    if (IsAttached() && m_name) {
        glDeleteBuffers(1, &m_name);
        m_device.ForgetGlBindings();
    }
}

void GlIndexBuffer::OnUnlocked(const LockRecord& lock) {
    if (m_name)
        UploadBuffer(m_device.GetGlShadow(), GL_ELEMENT_ARRAY_BUFFER, m_name, Memory(), lock, GetDesc().usage);
}

GlTexture::GlTexture(GlDevice& device, const TextureSpec& spec, std::vector<std::vector<uint8_t>> supplied)
    : TextureBase(&device, spec, std::move(supplied)), m_device(device) {
    glGenTextures(1, &m_name);
    // This binds on unit 0, which replaces whatever texture that stage had bound.
    device.GetGlShadow().BindTexture(0, m_name);
    // Levels the image did not supply: generated from level 0 when it alone was supplied,
    // otherwise sampling stops at the last supplied one.
    uint32_t suppliedCount = GetSuppliedLevelCount();
    // Example with spec.levels 5: one supplied level gives max level 4, filled by
    // glGenerateMipmap. Three supplied levels give max level 2.
    uint32_t maxLevel = suppliedCount == 1 ? spec.levels - 1 : suppliedCount - 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(maxLevel));
    const float border[4] = {0, 0, 0, 0};
    // Reads outside the texture under border addressing return transparent black.
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    for (uint32_t level = 0; level < suppliedCount; ++level)
        Upload(level, true);
    // Stage 0 may have to bind its own texture again.
    m_device.MarkTexturesDirty();
}

GlTexture::~GlTexture() {
    if (IsAttached()) {
        glDeleteTextures(1, &m_name);
        m_device.ForgetGlBindings();
    }
}

// Storage was allocated in the constructor, so only a sub-image upload is needed here. Upload also
// regenerates the mipmaps when level 0 changes.
void GlTexture::OnLevelWritten(uint32_t level) {
    m_device.GetGlShadow().BindTexture(0, m_name);
    Upload(level, false);
    m_device.MarkTexturesDirty();
}

void GlTexture::Upload(uint32_t level, bool allocate) {
    const TextureSpec& spec = GetSpec();
    uint32_t w = MipSide(spec.width, level), h = MipSide(spec.height, level);
    const std::vector<uint8_t>& bytes = GetLevelBytes(level);
    const void* pixels = bytes.data();
    std::vector<uint32_t> decoded;
    if (IsCompressedFormat(spec.format)) {
        // If decoding fails, the level is left unallocated or unchanged.
        if (!LevelToArgb(spec.format, w, h, bytes.data(), bytes.size(), decoded))
            return;
        pixels = decoded.data();
    }
    UploadFormat f = FormatFor(spec.format);
    // Rows are tightly packed. For example, an R5G6B5 level 3 pixels wide has 6-byte rows, which
    // the default 4-byte alignment would misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), f.internal, static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, f.format, f.type, pixels);
    else
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                        static_cast<GLsizei>(h), f.format, f.type, pixels);
    // This runs after every level-0 upload of a single-level source, so the generated levels track
    // each rewrite.
    if (level == 0 && GetSuppliedLevelCount() == 1 && spec.levels > 1)
        glGenerateMipmap(GL_TEXTURE_2D);
}
