#pragma once

// Values, enums and plain records of the rendering device (RenderDevice.h). Numbers are our own
// except where the game's data or callers depend on them: cull modes 1..3, texture filters 0..2,
// material source 0 = material, colour-write bits (15 = all), the three status codes callers
// tell apart.

#include <cstdint>

#include "core/Math.h"

// Signed 32-bit status: 0 success, negative failure.
using DeviceResult = int32_t;

inline constexpr DeviceResult kDeviceOk = 0;
inline constexpr DeviceResult kDeviceOutOfVideoMemory = static_cast<DeviceResult>(0x8876017Cu);
inline constexpr DeviceResult kDeviceLost = static_cast<DeviceResult>(0x88760868u);
inline constexpr DeviceResult kDeviceNotReset = static_cast<DeviceResult>(0x88760869u);
// Our own failures: a call the device cannot honour as made (bad argument, wrong state).
inline constexpr DeviceResult kDeviceInvalidCall = static_cast<DeviceResult>(0x88760F01u);
// Image bytes that cannot be decoded (malformed, truncated, unsupported layout).
inline constexpr DeviceResult kDeviceInvalidData = static_cast<DeviceResult>(0x88760F02u);
// File to load from does not exist or cannot be read.
inline constexpr DeviceResult kDeviceFileNotFound = static_cast<DeviceResult>(0x88760F03u);

[[nodiscard]] constexpr bool DeviceFailed(DeviceResult r) noexcept {
    return r < 0;
}
[[nodiscard]] constexpr bool DeviceSucceeded(DeviceResult r) noexcept {
    return r >= 0;
}

// Render states. Values are uint32_t; the value enums below give their meaning.
enum class RenderState : uint8_t {
    ZEnable,                  // bool
    ZWriteEnable,             // bool
    ZFunc,                    // CompareFunc
    AlphaBlendEnable,         // bool
    SrcBlend,                 // BlendFactor
    DestBlend,                // BlendFactor
    AlphaTestEnable,          // bool
    AlphaRef,                 // 0..255
    AlphaFunc,                // CompareFunc
    CullMode,                 // CullMode
    Lighting,                 // bool
    Ambient,                  // ARGB
    StencilEnable,            // bool
    StencilFunc,              // CompareFunc
    StencilRef,               // integer
    StencilMask,              // bit mask
    StencilWriteMask,         // bit mask
    StencilFail,              // StencilOp
    StencilZFail,             // StencilOp
    StencilPass,              // StencilOp
    ColorWriteEnable,         // ColorWrite bits
    FillMode,                 // FillMode
    ShadeMode,                // ShadeMode
    DitherEnable,             // bool
    SpecularEnable,           // bool
    ColorVertex,              // bool: vertex colours may feed the material (MaterialSource)
    DiffuseMaterialSource,    // MaterialSource
    SpecularMaterialSource,   // MaterialSource
    AmbientMaterialSource,    // MaterialSource
    EmissiveMaterialSource,   // MaterialSource
    ClipPlaneEnable,          // bit i enables user clip plane i
    Clipping,                 // bool; clipping to the view volume always happens here
    TextureFactor,            // ARGB constant for TextureArg::TFactor
    NormalizeNormals,         // bool
    LocalViewer,              // bool
    FogEnable,                // bool; fog is never drawn, the state is kept for state blocks
    VertexBlend,              // 0 = disabled (the only value drawn)
    IndexedVertexBlendEnable, // bool (only off is drawn)
    Count
};
inline constexpr int kRenderStateCount = static_cast<int>(RenderState::Count);

enum class CullMode : uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };
enum class CompareFunc : uint32_t {
    Never = 1,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};
enum class BlendFactor : uint32_t {
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
    SrcAlphaSat
};
// Incr/Decr wrap around; the Sat forms clamp.
enum class StencilOp : uint32_t { Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
enum class FillMode : uint32_t { Point = 1, Wireframe, Solid };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud };
enum class MaterialSource : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };
namespace ColorWrite {
inline constexpr uint32_t Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15;
}

// Texture-stage states (stages 0 and 1).
enum class StageState : uint8_t {
    ColorOp,
    ColorArg0,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg0,
    AlphaArg1,
    AlphaArg2,
    MinFilter,
    MagFilter,
    MipFilter, // TextureFilter
    AddressU,
    AddressV,              // TextureAddress
    TexCoordIndex,         // which texture-coordinate set of the vertex
    TextureTransformFlags, // TextureTransform
    Count
};
inline constexpr int kStageStateCount = static_cast<int>(StageState::Count);
inline constexpr int kMaxTextureStages = 2;

// Colour/alpha operation of a stage. MultiplyAdd is arg0 + arg1 * arg2.
enum class TextureOp : uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate, Add, MultiplyAdd };
// Stage arguments: a source, optionally with modifier bits or-ed in.
namespace TextureArg {
inline constexpr uint32_t Diffuse = 0, Current = 1, Texture = 2, TFactor = 3;
inline constexpr uint32_t SourceMask = 0x0F;
inline constexpr uint32_t Complement = 0x10;     // 1 - value
inline constexpr uint32_t AlphaReplicate = 0x20; // the alpha copied into the colour channels
} // namespace TextureArg
enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2 };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp, Border };
// Number of transformed texture coordinates handed on; Disable leaves them untransformed.
enum class TextureTransform : uint32_t { Disable = 0, Count1, Count2, Count3, Count4 };

enum class TransformType : uint8_t { World, View, Projection, Texture0, Count };
inline constexpr int kTransformCount = static_cast<int>(TransformType::Count);

// Vertex format flags (one position kind, then optional parts in this order in memory:
// position, normal, diffuse ARGB, one texture-coordinate pair).
namespace Fvf {
inline constexpr uint32_t Xyz = 0x01;     // 3 floats, transformed by world/view/projection
inline constexpr uint32_t XyzRhw = 0x02;  // 4 floats: pixel x, y, depth z, reciprocal w
inline constexpr uint32_t Normal = 0x04;  // 3 floats
inline constexpr uint32_t Diffuse = 0x08; // 32-bit ARGB
inline constexpr uint32_t Tex1 = 0x10;    // 2 floats u, v
inline constexpr uint32_t PositionMask = Xyz | XyzRhw;
inline constexpr uint32_t AllMask = Xyz | XyzRhw | Normal | Diffuse | Tex1;
} // namespace Fvf
// Bytes of one vertex of the format; 0 for an invalid format (no position, both positions, or
// unknown bits).
[[nodiscard]] uint32_t FvfStride(uint32_t fvf) noexcept;
// Byte offsets of the optional parts, valid when the part is present.
[[nodiscard]] uint32_t FvfNormalOffset(uint32_t fvf) noexcept;
[[nodiscard]] uint32_t FvfDiffuseOffset(uint32_t fvf) noexcept;
[[nodiscard]] uint32_t FvfTexOffset(uint32_t fvf) noexcept;

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan
};
// Vertices (or indices) that `primitives` primitives of the type use.
[[nodiscard]] uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitives) noexcept;

// Pixel formats of textures and the back buffer. In memory a pixel is one little-endian word
// of the named layout (A8R8G8B8 is the 32-bit value 0xAARRGGBB, bytes B, G, R, A).
enum class PixelFormat : uint32_t {
    Unknown = 0,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    Dxt1,
    Dxt3,
    Dxt5,
    D24S8,
};
// Bytes per pixel; 0 for the block-compressed formats and Unknown.
[[nodiscard]] uint32_t PixelFormatBytes(PixelFormat format) noexcept;
[[nodiscard]] bool IsCompressedFormat(PixelFormat format) noexcept;

enum class Pool : uint8_t {
    Default, // released before Reset and created again after it (device-object events)
    Managed, // survives Reset and device loss
    SystemMem,
};
namespace Usage {
inline constexpr uint32_t WriteOnly = 0x1;
inline constexpr uint32_t Dynamic = 0x2; // default pool only; may be locked with Discard / NoOverwrite
} // namespace Usage
namespace LockFlags {
inline constexpr uint32_t ReadOnly = 0x1;
inline constexpr uint32_t Discard = 0x2;     // dynamic buffers: fresh memory, old contents dropped
inline constexpr uint32_t NoOverwrite = 0x4; // dynamic buffers: caller promises not to touch data in use
} // namespace LockFlags
namespace ClearFlags {
inline constexpr uint32_t Target = 0x1, ZBuffer = 0x2, Stencil = 0x4;
}

struct ColorValue {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    bool operator==(const ColorValue& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorValue& o) const { return !(*this == o); }
};
// ARGB word <-> floats 0..1.
[[nodiscard]] ColorValue ColorFromArgb(uint32_t argb) noexcept;

// 68 bytes: diffuse, ambient, specular, emissive, power (the deferral key compares it bytewise).
struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0.0f;
    bool operator==(const Material& o) const;
    bool operator!=(const Material& o) const { return !(*this == o); }
};

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };
// Positions and directions in world space. Point lights fade by 1 / (a0 + a1 d + a2 d^2).
struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    Vec3 position;
    Vec3 direction{0.0f, 0.0f, 1.0f};
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f, attenuation1 = 0.0f, attenuation2 = 0.0f;
    float theta = 0.0f, phi = 0.0f; // spot cone angles, radians
    bool operator==(const Light& o) const;
    bool operator!=(const Light& o) const { return !(*this == o); }
};
inline constexpr int kMaxLights = 8;
inline constexpr int kMaxClipPlanes = 6;

// Plane a x + b y + c z + d = 0 in world space; points with a positive or zero value are kept.
struct ClipPlane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    bool operator==(const ClipPlane& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
    bool operator!=(const ClipPlane& o) const { return !(*this == o); }
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0; // pixels of the back buffer, origin top-left
    float minZ = 0.0f, maxZ = 1.0f;
    bool operator==(const Viewport& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height && minZ == o.minZ &&
               maxZ == o.maxZ;
    }
    bool operator!=(const Viewport& o) const { return !(*this == o); }
};

struct SurfaceDesc {
    PixelFormat format = PixelFormat::Unknown;
    Pool pool = Pool::Managed;
    uint32_t usage = 0;
    uint32_t width = 0, height = 0;
};

struct LockedRect {
    int32_t pitch = 0; // bytes from one row (or row of 4x4 blocks) to the next
    void* bits = nullptr;
};

struct DeviceCaps {
    uint32_t maxActiveLights = kMaxLights;
    uint32_t maxUserClipPlanes = kMaxClipPlanes;
    uint32_t maxTextureStages = kMaxTextureStages;
    uint32_t maxTextureWidth = 8192, maxTextureHeight = 8192;
    uint32_t maxPrimitiveCount = 0xFFFFF;
};

struct DisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    PixelFormat format = PixelFormat::X8R8G8B8;
};

// What the device is created or reset with.
struct PresentParameters {
    uint32_t backBufferWidth = 640, backBufferHeight = 480;
    PixelFormat backBufferFormat = PixelFormat::X8R8G8B8;
    bool windowed = true;               // kept for the settings; the window (Window.h) switches modes
    uint32_t fullscreenRefreshRate = 0; // kept for the settings; presentation follows the desktop
    bool vsync = true;                  // adaptive where the driver offers it
};

// Texture loading from an image file or memory (DDS, TGA, PNG, BMP).
inline constexpr uint32_t kImageDefault = 0xFFFFFFFFu; // "take it from the file" / default filter
namespace ImageFilter {
inline constexpr uint32_t Default = kImageDefault;
inline constexpr uint32_t None = 1; // the only value that forbids resampling
inline constexpr uint32_t Point = 2;
inline constexpr uint32_t Linear = 3;
inline constexpr uint32_t Box = 5;
} // namespace ImageFilter
struct TextureLoadParams {
    uint32_t width = kImageDefault, height = kImageDefault; // default: the image's size
    uint32_t mipLevels = 0;                                 // 0: the full chain
    uint32_t usage = 0;
    PixelFormat format = PixelFormat::Unknown; // Unknown: the image's format
    Pool pool = Pool::Managed;
    uint32_t filter = ImageFilter::Default;
    uint32_t mipFilter = ImageFilter::Default;
    uint32_t colorKey = 0; // ARGB made transparent; 0 = none
};
enum class ImageFileFormat : uint8_t { Unknown, Bmp, Tga, Png, Dds };
struct ImageInfo {
    uint32_t width = 0, height = 0, mipLevels = 0;
    PixelFormat format = PixelFormat::Unknown;
    ImageFileFormat fileFormat = ImageFileFormat::Unknown;
};
