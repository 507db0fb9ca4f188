/*
 * Loads a bitmap font and draws text with it on the render device. Load reads the font file named
 * by the font manager's catalogue and checks its letter list. It then loads the glyph image
 * through the texture cache and has ExtractGlyphs fill the glyph table while the image is locked
 * for reading. RestoreDeviceObjects adds the dynamic vertex buffer and two state blocks recorded
 * from the same state list, and InvalidateDeviceObjects drops them again while keeping the glyphs
 * and texture. DrawText captures the device state into one block, applies the other, writes glyph
 * quads in batches through EmitGlyph and DrawBatch, and then applies the captured block again.
 */
#include "render/Font.h"

#include <cmath>
#include <cstring>

#include "data/Paths.h"
#include "data/Xml.h"
#include "log/DebugLog.h"
#include "render/FontManager.h"
#include "render/TextureCache.h"

namespace {

// Failure code for every font error except a font file that cannot be read, which returns
// kDeviceFileNotFound instead.
constexpr DeviceResult kFontFailed = kDeviceInvalidCall;

// The image format's pixel size when glyphs can be read from it, else 0.
uint32_t GlyphPixelBytes(PixelFormat format) {
    // The 32-bit formats give 4 and the 16-bit ones give 2, the two word sizes ExtractGlyphs
    // compares pixels by; Load logs and refuses any other format.
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::X8R8G8B8:
        return 4;
    case PixelFormat::R5G6B5:
    case PixelFormat::A1R5G5B5:
        return 2;
    default:
        return 0;
    }
}

// Reads the letter list: each child names one code by "Char" (exactly one character) or
// "ASCII" (0 to 255). False after the log line on the first bad entry.
bool ReadLetters(const enXml& lettersNode, const std::string& fileName, std::vector<uint8_t>& letters) {
    CDebugLog& log = CDebugLog::GetInstance();
    for (const enXml* child = lettersNode.GetFirstChild(); child; child = child->GetNextSibling()) {
        // A "Char" attribute wins: when it is present, "ASCII" is not consulted for that child.
        if (const enXml::tAttribute* charAttribute = child->FindAttribute("Char")) {
            const std::string_view text = charAttribute->Text();
            if (text.size() != 1) {
                log.WriteLevel(1, "Font file %s contains wrong tag -- wrong \"Char\" attribute %.*s.",
                               fileName.c_str(), static_cast<int>(text.size()), text.data());
                return false;
            }
            // The byte is taken unsigned, so a single character above 127 maps to codes 128 to 255
            // rather than to a negative index.
            letters.push_back(static_cast<uint8_t>(text[0]));
            continue;
        }
        int code = 0;
        if (!child->GetIntAttribute("ASCII", code)) {
            log.WriteLevel(1,
                           "Font file %s contains wrong tag which does not contain neither \"ASCII\" nor "
                           "\"Char\" attribute.",
                           fileName.c_str());
            return false;
        }
        if (code < 0 || code > 255) {
            log.WriteLevel(1,
                           "Font file %s contains wrong tag -- wrong \"ASCII\" attribute %i (Must be between "
                           "0 and 255).",
                           fileName.c_str(), code);
            return false;
        }
        // Codes stay in document order and may repeat; ExtractGlyphs pairs the n-th code with the
        // n-th box, so a repeated code ends up with its later box.
        letters.push_back(static_cast<uint8_t>(code));
    }
    return true;
}

// One pre-transformed vertex: screen position with reciprocal w, diffuse colour and one texture
// coordinate pair, matching the XyzRhw, Diffuse and Tex1 parts of kVertexFvf.
struct tFontVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// Seven 4-byte fields give the 28-byte stride that DrawText passes to SetStreamSource and that the
// batch sizes in EmitGlyph rely on.
static_assert(sizeof(tFontVertex) == CFont::kVertexBytes, "font vertices are 28 bytes");

} // namespace

// Only stores the name; nothing is read until InitDeviceObjects.
CFont::CFont(std::string name_) : name(std::move(name_)) {}

CFont::~CFont() {
    // Releases the vertex buffer and state blocks; the texture belongs to the texture cache and is
    // not released here.
    InvalidateDeviceObjects();
}

DeviceResult CFont::InitDeviceObjects(RenderDevice* loadDevice) {
    const DeviceResult result = Load(loadDevice);
    // Clearing device makes IsLoaded false and lets RestoreDeviceObjects retry the whole load. The
    // texture is cleared too, since a load can fail after the texture was obtained.
    if (DeviceFailed(result)) {
        device = nullptr;
        texture = nullptr;
    }
    return result;
}

DeviceResult CFont::Load(RenderDevice* loadDevice) {
    CDebugLog& log = CDebugLog::GetInstance();
    std::string fileName;
    // The name is looked up case-insensitively in the catalogue, which already logs an unknown
    // name.
    if (!CFontManager::GetInstance().GetFontFileName(name, fileName))
        return kFontFailed;
    const std::string fontPath = MakeFullPath("Fonts\\" + fileName);
    enXml fontXml;
    if (!fontXml.LoadFromFile(fontPath))
        return kDeviceFileNotFound;

    const enXml* imageNode = fontXml.FindChild("Image");
    const enXml::tAttribute* imageFileAttribute = imageNode ? imageNode->FindAttribute("FileName") : nullptr;
    if (!imageFileAttribute) {
        log.WriteLevel(1, "Can't resolve image file name by font file %s.", fileName.c_str());
        return kFontFailed;
    }
    const std::string imagePath = MakeFullPath(imageFileAttribute->Text(), fontPath);

    // Design resolution the image was drawn for: 640 x 480 unless the file gives
    // iScreenResolutionX and iScreenResolutionY.
    int resolutionX = 640;
    int resolutionY = 480;
    fontXml.GetIntSubParameter("iScreenResolutionX", resolutionX);
    fontXml.GetIntSubParameter("iScreenResolutionY", resolutionY);
    // Multiplying by 1/640 and 1/480 turns the resolution into a scale of 640 x 480: 800 x 600
    // gives 1.25 and 1.25, and the defaults give 1 and 1.
    scaleX = static_cast<float>(resolutionX) * 0.0015625f;
    scaleY = static_cast<float>(resolutionY) * 0.0020833334f;

    const enXml* lettersNode = fontXml.FindChild("Letters");
    if (!lettersNode) {
        log.WriteLevel(1, "Can't find \"Letters\" tag in the font file %s.", fileName.c_str());
        return kFontFailed;
    }
    std::vector<uint8_t> letters;
    if (!ReadLetters(*lettersNode, fileName, letters))
        return kFontFailed;

    // The device is checked only after the file is parsed, so file errors are still reported
    // without a device.
    if (!loadDevice)
        return kFontFailed;
    texture = CTextureCache::GetInstance().LoadTexture(*loadDevice, imagePath, FontTextureParams());
    if (!texture) {
        log.WriteLevel(1, "Couldn't load image for font file %s.", fileName.c_str());
        return kFontFailed;
    }
    SurfaceDesc desc;
    if (DeviceFailed(texture->GetLevelDesc(0, desc)))
        return kFontFailed;
    const uint32_t pixelBytes = GlyphPixelBytes(desc.format);
    if (pixelBytes == 0) {
        log.WriteLevel(1, "Unsupported image format of %s. (Current format is %i).", imagePath.c_str(),
                       static_cast<int>(desc.format));
        return kFontFailed;
    }
    LockedRect rect;
    // The pitch is used unsigned later, so a negative pitch or null bits count as a failed lock.
    if (DeviceFailed(texture->LockRect(0, rect, LockFlags::ReadOnly)) || !rect.bits || rect.pitch < 0) {
        log.WriteLevel(1, "Couldn't lock image rect for reading: %s.", imagePath.c_str());
        return kFontFailed;
    }
    imageWidth = desc.width;
    imageHeight = desc.height;
    tGlyphImage image;
    image.bits = static_cast<const uint8_t*>(rect.bits);
    image.width = imageWidth;
    image.height = imageHeight;
    image.bytesPerPixel = pixelBytes;
    image.pitch = static_cast<uint32_t>(rect.pitch);
    // Glyphs and fontHeight are filled while the lock is held, and the rect is unlocked right
    // after.
    ExtractGlyphs(image, letters, glyphs, fontHeight, imagePath, fileName);
    texture->UnlockRect(0);
    log.WriteLevel(3, "Load font: %s -- OK.", imagePath.c_str());
    // device is set only here, after every step has succeeded, so it doubles as the loaded flag.
    device = loadDevice;
    return kDeviceOk;
}

void CFont::RecordStateBlock(StateBlockHandle& handle) {
    // Needs a loaded font, since device is dereferenced unchecked. Both handles record this same
    // list: drawStateBlock is applied for drawing, and savedStateBlock is captured first to keep
    // the caller's values of exactly these states.
    RenderDevice& d = *device;
    d.BeginStateBlock();
    d.SetTexture(0, texture);
    d.SetRenderState(RenderState::ZEnable, 0u);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    d.SetRenderState(RenderState::AlphaTestEnable, 1u);
    d.SetRenderState(RenderState::AlphaRef, 0u);
    // With reference 0 and Greater, texels of zero alpha are not drawn at all.
    d.SetRenderState(RenderState::AlphaFunc, CompareFunc::Greater);
    d.SetRenderState(RenderState::FillMode, FillMode::Solid);
    d.SetRenderState(RenderState::CullMode, CullMode::CounterClockwise);
    d.SetRenderState(RenderState::StencilEnable, 0u);
    d.SetRenderState(RenderState::Clipping, 1u);
    d.SetRenderState(RenderState::ClipPlaneEnable, 0u);
    d.SetRenderState(RenderState::VertexBlend, 0u);
    d.SetRenderState(RenderState::IndexedVertexBlendEnable, 0u);
    d.SetRenderState(RenderState::FogEnable, 0u);
    d.SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
    // Texture colour and alpha are modulated by the vertex colour, so argb tints the glyphs and
    // its alpha fades them.
    d.SetTextureStageState(0, StageState::ColorOp, TextureOp::Modulate);
    d.SetTextureStageState(0, StageState::ColorArg1, TextureArg::Texture);
    d.SetTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
    d.SetTextureStageState(0, StageState::AlphaOp, TextureOp::Modulate);
    d.SetTextureStageState(0, StageState::AlphaArg1, TextureArg::Texture);
    d.SetTextureStageState(0, StageState::AlphaArg2, TextureArg::Diffuse);
    d.SetTextureStageState(0, StageState::TexCoordIndex, 0u);
    d.SetTextureStageState(0, StageState::TextureTransformFlags, TextureTransform::Disable);
    d.SetTextureStageState(1, StageState::ColorOp, TextureOp::Disable);
    d.SetTextureStageState(1, StageState::AlphaOp, TextureOp::Disable);
    // Linear filtering is recorded here, but DrawText overrides the min and mag filters on every
    // call according to D3DFONT_FILTERED.
    d.SetTextureStageState(0, StageState::MinFilter, TextureFilter::Linear);
    d.SetTextureStageState(0, StageState::MagFilter, TextureFilter::Linear);
    d.SetTextureStageState(0, StageState::MipFilter, TextureFilter::Linear);
    // A handle of 0 marks a block that was not recorded, so InvalidateDeviceObjects skips deleting
    // it.
    if (DeviceFailed(d.EndStateBlock(handle)))
        handle = 0;
}

DeviceResult CFont::RestoreDeviceObjects(RenderDevice* restoreDevice) {
    // An existing buffer means the font is already restored, so repeated calls change nothing.
    if (vertexBuffer)
        return kDeviceOk;
    // device is null when loading never ran or failed, so loading is retried here with the given
    // device.
    if (!device) {
        const DeviceResult result = InitDeviceObjects(restoreDevice);
        if (DeviceFailed(result))
            return result;
    }
    // 9600 bytes hold 342 vertices of 28 bytes, more than the 300 of a full 50-glyph batch.
    const DeviceResult result = device->CreateVertexBuffer(
        kVertexBufferBytes, Usage::WriteOnly | Usage::Dynamic, kVertexFvf, Pool::Default, vertexBuffer);
    if (DeviceFailed(result))
        return result;
    RecordStateBlock(savedStateBlock);
    RecordStateBlock(drawStateBlock);
    return kDeviceOk;
}

DeviceResult CFont::InvalidateDeviceObjects() {
    // Device, texture and glyphs are kept, so the next RestoreDeviceObjects rebuilds only the
    // buffer and blocks without reading the font again.
    vertexBuffer.reset();
    if (device) {
        if (savedStateBlock)
            device->DeleteStateBlock(savedStateBlock);
        if (drawStateBlock)
            device->DeleteStateBlock(drawStateBlock);
    }
    // Handles are zeroed even without a device, so a later call never deletes them twice.
    savedStateBlock = 0;
    drawStateBlock = 0;
    return kDeviceOk;
}

void CFont::DrawBatch(uint32_t vertices) {
    // The buffer must be locked on entry. It is unlocked before drawing, and with zero vertices
    // only the unlock happens.
    vertexBuffer->Unlock();
    // Each glyph adds 6 vertices forming two triangles, so 300 vertices draw 100 triangles.
    if (vertices > 0)
        device->DrawPrimitive(PrimitiveType::TriangleList, 0, vertices / 3);
}

bool CFont::EmitGlyph(const tGlyph& glyph, float left, float baseline, float pX, float pY, float z,
                      uint32_t argb, uint8_t*& cursor, uint32_t& vertices) {
    // Sizes are in screen pixels: the glyph's share of the image in texels times the per-texel
    // scale. For example, a box 0.05 of a 256-wide image at pX 2 is 25.6 pixels wide.
    const float gw = (glyph.u1 - glyph.u0) * static_cast<float>(imageWidth) * pX;
    const float gh = (glyph.v1 - glyph.v0) * static_cast<float>(imageHeight) * pY;
    const float gd = glyph.descent * static_cast<float>(imageHeight) * pY;
    const float right = left + gw;
    // Screen y grows downwards, so the descent drops the box bottom below the baseline and the top
    // lies gh above that.
    const float bottom = baseline + gd;
    const float top = bottom - gh;
    // Two triangles: left-bottom, left-top, right-bottom, then right-top, right-bottom, left-top.
    const tFontVertex quad[6] = {
        {left, bottom, z, 1.0f, argb, glyph.u0, glyph.v1},  {left, top, z, 1.0f, argb, glyph.u0, glyph.v0},
        {right, bottom, z, 1.0f, argb, glyph.u1, glyph.v1}, {right, top, z, 1.0f, argb, glyph.u1, glyph.v0},
        {right, bottom, z, 1.0f, argb, glyph.u1, glyph.v1}, {left, top, z, 1.0f, argb, glyph.u0, glyph.v0},
    };
    std::memcpy(cursor, quad, sizeof quad);
    cursor += sizeof quad;
    vertices += 6;
    // vertices grows in steps of 6, so this first holds at 300, the 50 glyphs of kMaxBatchGlyphs
    // (8400 bytes), before the buffer could overflow.
    if (vertices > 294) {
        DrawBatch(vertices);
        vertices = 0;
        void* data = nullptr;
        // Relocks from the start. On failure the buffer is left unlocked, which is why DrawText
        // then skips its final DrawBatch.
        if (DeviceFailed(vertexBuffer->Lock(0, 0, data, LockFlags::Discard)))
            return false;
        cursor = static_cast<uint8_t*>(data);
    }
    return true;
}

float CFont::MeasureLine(std::string_view line, float sx) const noexcept {
    float width = 0.0f;
    // Spaces count like any character, and a newline adds its own glyph's width, since the text is
    // not split into lines here.
    for (char ch : line) {
        const tGlyph& glyph = glyphs[static_cast<uint8_t>(ch)];
        width += (glyph.u1 - glyph.u0) * static_cast<float>(imageWidth);
    }
    // Dividing by scaleX undoes the design scale, and the viewport factor DrawText uses is left
    // out, giving 640-wide units. For example, a 20-texel line at sx 1 and scaleX 1.25 measures
    // 16.
    return width * sx / scaleX;
}

DeviceResult CFont::DrawText(float x, float y, float z, float sx, float sy, std::string_view text,
                             uint32_t argb, uint32_t flags) {
    // Both loading (device) and restoring (vertexBuffer) must have succeeded.
    if (!device || !vertexBuffer)
        return kFontFailed;
    RenderDevice& d = *device;
    // The caller's values of the states the font changes are captured first, and every return
    // below applies them again.
    d.CaptureStateBlock(savedStateBlock);
    d.ApplyStateBlock(drawStateBlock);
    d.SetFvf(kVertexFvf);
    d.SetStreamSource(vertexBuffer.get(), kVertexBytes);
    // The filter is chosen per call, overriding the linear filtering recorded in the block.
    const TextureFilter filter = (flags & D3DFONT_FILTERED) ? TextureFilter::Linear : TextureFilter::Point;
    d.SetTextureStageState(0, StageState::MinFilter, filter);
    d.SetTextureStageState(0, StageState::MagFilter, filter);

    const Viewport viewport = d.GetViewport();
    const auto vw = static_cast<float>(viewport.width);
    const auto vh = static_cast<float>(viewport.height);
    // The design resolution is kept as a scale of 640 x 480.
    const float pX = sx * vw / (scaleX * 640.0f);
    // pX and pY are screen pixels per image texel. At sx 1 on a 1280-wide viewport, an image drawn
    // for 640 (scaleX 1) gets pX 2, and one drawn for 1280 (scaleX 2) gets 1.
    const float pY = sy * vh / (scaleY * 480.0f);
    // fontHeight is in texels, so the line height follows the same vertical scale as the glyphs.
    const float lineHeight = static_cast<float>(fontHeight) * pY;

    // Empty text still restores the captured states before returning.
    if (text.empty()) {
        d.ApplyStateBlock(savedStateBlock);
        return kDeviceOk;
    }
    // A trailing newline counts as an empty last line: "ab" followed by a newline has 2 lines.
    size_t lineCount = 1;
    for (char ch : text)
        lineCount += ch == '\n' ? 1 : 0;
    const auto n = static_cast<float>(lineCount);
    // y is in 480-high units. By default the first baseline moves up n-1 lines so the last line
    // sits on y, and ALIGN_TOP puts it one line below y. CENTERED_Y wins over ALIGN_TOP and moves
    // up (n-2)/2 lines: half a line down for one line, half a line up for three.
    float baseline = y * vh / 480.0f;
    if (flags & D3DFONT_CENTERED_Y)
        baseline -= (n - 2.0f) * lineHeight / 2.0f;
    else if (flags & D3DFONT_ALIGN_TOP)
        baseline += lineHeight;
    else
        baseline -= (n - 1.0f) * lineHeight;

    void* data = nullptr;
    // The whole buffer is locked with Discard, and it stays locked until DrawBatch unless a relock
    // in EmitGlyph fails.
    if (DeviceFailed(vertexBuffer->Lock(0, 0, data, LockFlags::Discard))) {
        d.ApplyStateBlock(savedStateBlock);
        return kFontFailed;
    }
    auto* cursor = static_cast<uint8_t*>(data);
    uint32_t vertices = 0;
    bool locked = true;
    size_t start = 0;
    // Using <= lets the part after the last newline be processed even when empty; start then
    // passes text.size() and the loop ends.
    while (locked && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        float pen = x * vw / 640.0f;
        // The line width uses the same advance as drawing. CENTERED_X wins over ALIGN_RIGHT,
        // moving the pen back by half or all of the width so the line centres on x or ends at it.
        if (flags & (D3DFONT_CENTERED_X | D3DFONT_ALIGN_RIGHT)) {
            float width = 0.0f;
            for (char ch : line) {
                const tGlyph& glyph = glyphs[static_cast<uint8_t>(ch)];
                width += (glyph.u1 - glyph.u0) * static_cast<float>(imageWidth) * pX;
            }
            pen -= (flags & D3DFONT_CENTERED_X) ? width / 2.0f : width;
        }
        // Only the line start and the baseline are snapped to whole pixels; the advances after
        // them stay fractional.
        pen = std::floor(pen);
        const float lineBaseline = std::floor(baseline);
        for (char ch : line) {
            const tGlyph& glyph = glyphs[static_cast<uint8_t>(ch)];
            // Spaces emit no quad but still advance by their glyph's width, which is zero when the
            // letter list has no space.
            if (ch != ' ' && !EmitGlyph(glyph, pen, lineBaseline, pX, pY, z, argb, cursor, vertices)) {
                locked = false;
                break;
            }
            pen += (glyph.u1 - glyph.u0) * static_cast<float>(imageWidth) * pX;
        }
        baseline += lineHeight;
        start = end + 1;
    }
    // After a failed relock the buffer is already unlocked, so the last batch is drawn only while
    // the lock still holds.
    if (locked)
        DrawBatch(vertices);
    d.ApplyStateBlock(savedStateBlock);
    return locked ? kDeviceOk : kFontFailed;
}
