#pragma once

// A bitmap font: one glyph image whose boxes are outlined in a marker colour, plus a font file
// naming the characters of the boxes in order. The glyph rectangles are found once at load; text
// is then drawn as screen-space quads scaled from the resolution the image was drawn for to the
// current viewport, up to 50 glyphs a draw call.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RenderDevice.h"

// Text drawing flags (entity "sTextFlags" names). Without any, text is left-aligned and its last
// line sits on y.
inline constexpr uint32_t D3DFONT_CENTERED_X = 0x1;
inline constexpr uint32_t D3DFONT_ALIGN_RIGHT = 0x2;
inline constexpr uint32_t D3DFONT_CENTERED_Y = 0x4;
inline constexpr uint32_t D3DFONT_ALIGN_TOP = 0x8;
inline constexpr uint32_t D3DFONT_TWOSIDED = 0x10; // accepted, changes nothing
inline constexpr uint32_t D3DFONT_FILTERED = 0x20;

// Texture rectangle of one character and the part of it below the baseline (fraction of the
// image height). All zero for characters the image does not provide.
struct tGlyph {
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f, descent = 0.0f;
};
using tGlyphTable = std::array<tGlyph, 256>;

// Pixels of the glyph image's top level, compared as whole 16- or 32-bit words.
struct tGlyphImage {
    const uint8_t* bits = nullptr;
    uint32_t width = 0, height = 0;
    uint32_t bytesPerPixel = 4; // 2 or 4
    uint32_t pitch = 0;         // bytes from one row to the next, at least width * bytesPerPixel
};

// Finds the glyph boxes band by band and stores them under the codes of `letters` in order.
// Logs a warning when the image holds more or fewer boxes than letters (names used in the lines).
// `fontHeight` becomes the height of the first non-empty box.
void ExtractGlyphs(const tGlyphImage& image, const std::vector<uint8_t>& letters, tGlyphTable& glyphs,
                   int& fontHeight, const std::string& imagePath, const std::string& fontFile);

class CFont {
public:
    static constexpr uint32_t kVertexBufferBytes = 9600;
    static constexpr uint32_t kVertexBytes = 28;
    static constexpr uint32_t kVertexFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1;
    static constexpr uint32_t kMaxBatchGlyphs = 50;

    explicit CFont(std::string name);
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Reads the font file and extracts the glyphs; 0, or a failure code after the log line. A
    // failed font keeps no device and draws nothing.
    DeviceResult InitDeviceObjects(RenderDevice* device);
    // Makes the vertex buffer and records the state blocks; loads again first if loading had
    // failed (with `device`).
    DeviceResult RestoreDeviceObjects(RenderDevice* device);
    // Releases the vertex buffer and both state blocks (before a device reset).
    DeviceResult InvalidateDeviceObjects();

    // Draws `text` at (x, y) of a 640 x 480 virtual screen at depth z, scaled by (sx, sy), in
    // `argb`, placed by the D3DFONT_* `flags`. Fails without touching the device when the font is
    // not loaded or not restored.
    DeviceResult DrawText(float x, float y, float z, float sx, float sy, std::string_view text, uint32_t argb,
                          uint32_t flags);

    // How far DrawText advances over one line of `line` at scale `sx`, in 640 x 480 screen units;
    // 0 while the font holds no glyphs.
    [[nodiscard]] float MeasureLine(std::string_view line, float sx) const noexcept;

    [[nodiscard]] const std::string& GetName() const noexcept { return name; }
    [[nodiscard]] bool IsLoaded() const noexcept { return device != nullptr; }
    [[nodiscard]] const tGlyph& GetGlyph(uint8_t code) const noexcept { return glyphs[code]; }
    [[nodiscard]] int GetFontHeight() const noexcept { return fontHeight; }
    [[nodiscard]] uint32_t GetImageWidth() const noexcept { return imageWidth; }
    [[nodiscard]] uint32_t GetImageHeight() const noexcept { return imageHeight; }
    [[nodiscard]] float GetScaleX() const noexcept { return scaleX; }
    [[nodiscard]] float GetScaleY() const noexcept { return scaleY; }
    [[nodiscard]] Texture* GetTexture() const noexcept { return texture; }

private:
    DeviceResult Load(RenderDevice* loadDevice);
    void RecordStateBlock(StateBlockHandle& handle);
    // Writes one glyph's six vertices; flushes the batch when it is full. False if a lock failed.
    bool EmitGlyph(const tGlyph& glyph, float left, float baseline, float pX, float pY, float z,
                   uint32_t argb, uint8_t*& cursor, uint32_t& vertices);
    void DrawBatch(uint32_t vertices);

    std::string name;
    float scaleX = 1.0f, scaleY = 1.0f; // design resolution / 640 x 480
    RenderDevice* device = nullptr;     // set only by a successful load
    Texture* texture = nullptr;         // owned by the texture cache
    uint32_t imageWidth = 0, imageHeight = 0;
    int fontHeight = 0;
    tGlyphTable glyphs{};
    std::unique_ptr<VertexBuffer> vertexBuffer;
    StateBlockHandle savedStateBlock = 0;
    StateBlockHandle drawStateBlock = 0;
};
