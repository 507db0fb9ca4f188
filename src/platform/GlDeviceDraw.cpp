// GlDevice: draw calls and vertex arrays.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/GlDevice.h"
#include "platform/GlHeaders.h"
#include "platform/GlResources.h"

namespace {

// Maps the device's primitive types onto GL modes; any value not listed here is drawn as
// GL_TRIANGLES.
GLenum Mode(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::PointList:
        return GL_POINTS;
    case PrimitiveType::LineList:
        return GL_LINES;
    case PrimitiveType::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// With a GL buffer bound, the draw calls pass a null base, so the result is just the byte offset,
// which GL reads relative to that buffer.
const void* Offset(const uint8_t* base, uint32_t offset) {
    return base + offset;
}

} // namespace

// Each attribute array shares one stride and base, with its place in the vertex taken from the
// FVF. Positions take 4 components for converted XyzRhw vertices (clip-space x, y, z, w) and 3
// otherwise. This reads m_stageEnabled, so FlushState must run first.
void GlDevice::SetupArrays(const uint8_t* base, uint32_t stride, bool pretransformed) {
    uint32_t fvf = m_state.fvf;
    auto s = static_cast<GLsizei>(stride);
    m_gl.VertexPointer(pretransformed ? 4 : 3, s, base);
    // Normals are not used for pre-transformed draws, because ApplyRenderState keeps GL_LIGHTING
    // off for them.
    const bool normals = (fvf & Fvf::Normal) && !pretransformed;
    m_gl.ClientState(GL_NORMAL_ARRAY, normals);
    // Without a normal array, GL uses its current normal. It is zeroed so that a normal left over
    // from an earlier draw does not light this one.
    if (normals)
        m_gl.NormalPointer(s, Offset(base, FvfNormalOffset(fvf)));
    else
        m_gl.CurrentNormal({0.0f, 0.0f, 0.0f});
    const bool colours = (fvf & Fvf::Diffuse) != 0;
    m_gl.ClientState(GL_COLOR_ARRAY, colours);
    if (colours)
        m_gl.ColorPointer(s, Offset(base, FvfDiffuseOffset(fvf)));
    else
        m_gl.CurrentColor({1.0f, 1.0f, 1.0f, 1.0f}); // a vertex without a colour is opaque white
    // Every enabled stage reads the same coordinate set at FvfTexOffset. A stage that ApplyStages
    // left disabled has its array switched off, even when the FVF carries coordinates.
    for (uint32_t stage = 0; stage < static_cast<uint32_t>(kMaxTextureStages); ++stage) {
        const bool coords = (fvf & Fvf::Tex1) && m_stageEnabled[stage];
        m_gl.TexCoordArray(stage, coords);
        if (coords)
            m_gl.TexCoordPointer(stage, s, Offset(base, FvfTexOffset(fvf)));
    }
}

const uint8_t* GlDevice::ConvertPretransformed(const uint8_t* src, uint32_t count, uint32_t stride) {
    // The product is formed in size_t, so a large count times the stride cannot wrap in 32 bits.
    size_t bytes = size_t{count} * stride;
    if (m_rhwScratch.size() < bytes)
        m_rhwScratch.resize(bytes);
    uint8_t* dst = m_rhwScratch.data();
    std::memcpy(dst, src, bytes);
    const Viewport& vp = m_state.viewport;
    const float sx = 2.0f / float(vp.width), sy = 2.0f / float(vp.height);
    for (uint32_t i = 0; i < count; ++i) {
        float p[4];
        std::memcpy(p, dst + size_t{i} * stride, sizeof p);
        // Pixel centres sit on whole coordinates; the framebuffer is stored top row first,
        // so y needs no flip. w = 1 / rhw keeps texture interpolation perspective-correct.
        float w = (p[3] > 0.0f && std::isfinite(p[3])) ? 1.0f / p[3] : 1.0f;
        float clip[4] = {((p[0] + 0.5f - float(vp.x)) * sx - 1.0f) * w,
                         ((p[1] + 0.5f - float(vp.y)) * sy - 1.0f) * w, p[2] * w, w};
        std::memcpy(dst + size_t{i} * stride, clip, sizeof clip);
    }
    return dst;
}

// A zero vertex count, or drawing switched off, returns the validation result without sending
// anything to GL.
DeviceResult GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    DeviceResult result = ValidateDraw(type, startVertex, primitiveCount);
    uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (DeviceFailed(result) || count == 0 || !m_bDrawingEnabled)
        return result;
    bool pretransformed = (m_state.fvf & Fvf::XyzRhw) != 0;
    // Flushing comes before the arrays are set up and before light ranges are applied. This is
    // because FlushState fills m_stageEnabled and may switch lights on, which ApplyLightRanges
    // then narrows for this draw.
    FlushState(pretransformed);
    auto* vb = static_cast<const GlVertexBuffer*>(m_state.stream);
    uint32_t stride = m_state.streamStride;
    if (pretransformed) {
        // The CPU copy is converted from startVertex onward, so the draw then starts at scratch
        // vertex 0 with no GL buffer bound.
        const uint8_t* src = vb->Memory().Data() + size_t{startVertex} * stride;
        m_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        SetupArrays(ConvertPretransformed(src, count, stride), stride, true);
        glDrawArrays(Mode(type), 0, static_cast<GLsizei>(count));
    } else {
        // Light ranges are measured on the CPU copy even when GL reads from its own buffer. The
        // pointer is null when the buffer has a GL name, so startVertex is passed to glDrawArrays
        // instead.
        ApplyLightRanges(vb->Memory().Data() + size_t{startVertex} * stride, count, stride);
        m_gl.BindBuffer(GL_ARRAY_BUFFER, vb->GetName());
        SetupArrays(vb->GetName() ? nullptr : vb->Memory().Data(), stride, false);
        glDrawArrays(Mode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    }
    return kDeviceOk;
}

DeviceResult GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                            uint32_t startIndex, uint32_t primitiveCount) {
    DeviceResult result = ValidateIndexedDraw(type, minIndex, numVertices, startIndex, primitiveCount);
    uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (DeviceFailed(result) || count == 0 || !m_bDrawingEnabled)
        return result;
    bool pretransformed = (m_state.fvf & Fvf::XyzRhw) != 0;
    FlushState(pretransformed);
    auto* vb = static_cast<const GlVertexBuffer*>(m_state.stream);
    auto* ib = static_cast<const GlIndexBuffer*>(m_state.indices);
    uint32_t stride = m_state.streamStride;
    uint32_t last = minIndex + numVertices - 1;
    // Indices are 16-bit, hence the 2 bytes per index. The offset is a byte offset into the bound
    // index buffer when it has a GL name, and otherwise a pointer into its CPU indices.
    const void* indexOffset = ib->GetName() ? reinterpret_cast<const void*>(uintptr_t{startIndex} * 2)
                                            : static_cast<const void*>(ib->Indices() + startIndex);
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->GetName());
    if (pretransformed) {
        // Only the vertices the draw uses are converted; indices are shifted back onto them.
        const uint8_t* src = vb->Memory().Data() + (size_t{m_state.baseVertexIndex} + minIndex) * stride;
        m_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        SetupArrays(ConvertPretransformed(src, numVertices, stride), stride, true);
        glDrawRangeElementsBaseVertex(Mode(type), minIndex, last, static_cast<GLsizei>(count),
                                      GL_UNSIGNED_SHORT, indexOffset, -static_cast<GLint>(minIndex));
    } else {
        ApplyLightRanges(vb->Memory().Data() + (size_t{m_state.baseVertexIndex} + minIndex) * stride,
                         numVertices, stride);
        m_gl.BindBuffer(GL_ARRAY_BUFFER, vb->GetName());
        SetupArrays(vb->GetName() ? nullptr : vb->Memory().Data(), stride, false);
        // For transformed draws, GL adds baseVertexIndex to each index itself.
        glDrawRangeElementsBaseVertex(Mode(type), minIndex, last, static_cast<GLsizei>(count),
                                      GL_UNSIGNED_SHORT, indexOffset,
                                      static_cast<GLint>(m_state.baseVertexIndex));
    }
    return kDeviceOk;
}

DeviceResult GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride) {
    DeviceResult result = ValidateUserDraw(type, primitiveCount, vertices, stride);
    if (DeviceFailed(result))
        return result;
    // The stream source is cleared only after validation passes, and it is cleared even when the
    // count is zero or drawing is off.
    ClearStreamSource();
    uint32_t count = PrimitiveVertexCount(type, primitiveCount);
    if (count == 0 || !m_bDrawingEnabled)
        return kDeviceOk;
    bool pretransformed = (m_state.fvf & Fvf::XyzRhw) != 0;
    FlushState(pretransformed);
    auto* src = static_cast<const uint8_t*>(vertices);
    if (!pretransformed)
        ApplyLightRanges(src, count, stride);
    // User vertices live in client memory, so no array buffer may be bound while GL reads them.
    m_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    SetupArrays(pretransformed ? ConvertPretransformed(src, count, stride) : src, stride, pretransformed);
    glDrawArrays(Mode(type), 0, static_cast<GLsizei>(count));
    return kDeviceOk;
}
