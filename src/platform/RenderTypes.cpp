/*
 * Implements the helpers declared with the rendering value types: vertex-format strides and part
 * offsets, vertex counts for primitive runs, bytes per pixel, ARGB-to-float colour conversion, and
 * member-wise equality for materials and lights. The offset helpers chain, each adding the size of
 * the previous optional part, in the same memory order (position, normal, diffuse, texture pair)
 * that FvfStride sums.
 */
#include "platform/RenderTypes.h"

uint32_t FvfStride(uint32_t fvf) noexcept {
    // Any bit outside the five known flags makes the format invalid, reported as stride 0.
    if ((fvf & ~Fvf::AllMask) != 0)
        return 0;
    uint32_t stride = 0;
    switch (fvf & Fvf::PositionMask) {
    case Fvf::Xyz:
        stride = 12;
        break;
    case Fvf::XyzRhw:
        stride = 16;
        break;
    // Reached both with no position bit and with Xyz and XyzRhw together (value 3), so exactly one
    // position kind is required.
    default:
        return 0;
    }
    if (fvf & Fvf::Normal)
        stride += 12;
    if (fvf & Fvf::Diffuse)
        stride += 4;
    if (fvf & Fvf::Tex1)
        stride += 8;
    // Example: Xyz | Normal | Tex1 gives 12 + 12 + 8 = 32 bytes.
    return stride;
}

uint32_t FvfNormalOffset(uint32_t fvf) noexcept {
    // An XyzRhw position is 4 floats, so the first optional part starts at 16; otherwise it starts
    // at 12.
    return (fvf & Fvf::XyzRhw) ? 16 : 12;
}

uint32_t FvfDiffuseOffset(uint32_t fvf) noexcept {
    return FvfNormalOffset(fvf) + ((fvf & Fvf::Normal) ? 12 : 0);
}

uint32_t FvfTexOffset(uint32_t fvf) noexcept {
    // Example: XyzRhw | Diffuse | Tex1 puts the texture pair at 16 + 0 + 4 = 20.
    return FvfDiffuseOffset(fvf) + ((fvf & Fvf::Diffuse) ? 4 : 0);
}

uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitives) noexcept {
    if (primitives == 0)
        return 0;
    switch (type) {
    case PrimitiveType::PointList:
        return primitives;
    case PrimitiveType::LineList:
        return primitives * 2;
    case PrimitiveType::LineStrip:
        return primitives + 1;
    case PrimitiveType::TriangleList:
        return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
        // Strips and fans share vertices between neighbours: a strip of 3 triangles uses 3 + 2 = 5
        // vertices.
        return primitives + 2;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

uint32_t PixelFormatBytes(PixelFormat format) noexcept {
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::X8R8G8B8:
    case PixelFormat::D24S8:
        return 4;
    case PixelFormat::R5G6B5:
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4:
        return 2;
    // Covers Unknown and the three block-compressed formats.
    default:
        return 0;
    }
}

bool IsCompressedFormat(PixelFormat format) noexcept {
    return format == PixelFormat::Dxt1 || format == PixelFormat::Dxt3 || format == PixelFormat::Dxt5;
}

ColorValue ColorFromArgb(uint32_t argb) noexcept {
    constexpr float k = 1.0f / 255.0f;
    // Channels come out of the 0xAARRGGBB word and are scaled by 1/255. For example, 0x80FF0000
    // gives r 1, g 0, b 0 and a about 0.502.
    return {((argb >> 16) & 0xFF) * k, ((argb >> 8) & 0xFF) * k, (argb & 0xFF) * k, (argb >> 24) * k};
}

bool Material::operator==(const Material& o) const {
    // Floats are compared exactly, so values that differ only by rounding count as different.
    return diffuse == o.diffuse && ambient == o.ambient && specular == o.specular && emissive == o.emissive &&
           power == o.power;
}

bool Light::operator==(const Light& o) const {
    return type == o.type && diffuse == o.diffuse && specular == o.specular && ambient == o.ambient &&
           position == o.position && direction == o.direction && range == o.range && falloff == o.falloff &&
           attenuation0 == o.attenuation0 && attenuation1 == o.attenuation1 &&
           attenuation2 == o.attenuation2 && theta == o.theta && phi == o.phi;
}
