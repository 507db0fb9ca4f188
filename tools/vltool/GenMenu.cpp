// vltool genmenu OUTDIR: the menus' look. OUTDIR/Models/MenuQuad.x is a flat unit square centred
// on the origin in the x-z plane (screen elements scale it to their size), and the Menu*.tga
// textures are drawn procedurally: translucent panels with glowing rims, the four button states,
// fields, check marks, the slider, the list cursor, a soft glow and a starfield backdrop. Every
// run writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "platform/FileSystem.h"

namespace {

struct tColour {
    float r, g, b, a;
};

tColour Mix(const tColour& x, const tColour& y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// One texture: size and a pixel function over normalised coordinates (u right, v down).
struct tImage {
    int width, height;
    std::vector<tColour> pixels;

    tImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h), tColour{0, 0, 0, 0}) {}
    tColour& At(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }

    std::vector<uint8_t> ToTga() const {
        std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
                                    32, 0x28};
        const auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        for (const tColour& c : pixels)
            out.insert(out.end(), {byte(c.b), byte(c.g), byte(c.r), byte(c.a)});
        return out;
    }
};

// Distance in pixels from the nearest edge of the image.
float EdgeDistance(const tImage& image, int x, int y) {
    return static_cast<float>(std::min(std::min(x, image.width - 1 - x), std::min(y, image.height - 1 - y)));
}

// A rounded-feeling frame: `fill` inside, a `rim` line of `rimWidth` pixels with a soft inner glow,
// transparent outside the outermost pixel ring.
tImage Frame(int w, int h, tColour fillTop, tColour fillBottom, tColour rim, float rimWidth, float glow) {
    tImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = EdgeDistance(image, x, y);
            const float v = static_cast<float>(y) / static_cast<float>(h - 1);
            tColour c = Mix(fillTop, fillBottom, v);
            if (d < rimWidth)
                c = rim;
            else if (glow > 0.0f)
                c = Mix(c, tColour{rim.r, rim.g, rim.b, c.a}, std::exp(-(d - rimWidth) / glow) * 0.6f);
            // The corners are cut so that the frame reads as rounded.
            const int cx = std::min(x, w - 1 - x), cy = std::min(y, h - 1 - y);
            if (cx + cy < 2)
                c.a = 0.0f;
            image.At(x, y) = c;
        }
    return image;
}

tImage Glow(int size, tColour colour) {
    tImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float k = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            image.At(x, y) = {colour.r, colour.g, colour.b, k * k * colour.a};
        }
    return image;
}

// Deep-space gradient with a nebula band and a fixed field of stars.
tImage Backdrop(int size) {
    tImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            tColour c = Mix({0.01f, 0.02f, 0.06f, 1}, {0.04f, 0.02f, 0.10f, 1}, v);
            const float band = std::exp(-std::pow((v - 0.35f - 0.15f * std::sin(u * 6.28f)) * 5.0f, 2.0f));
            c = Mix(c, {0.10f, 0.20f, 0.38f, 1}, band * 0.55f);
            image.At(x, y) = c;
        }
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < size * size / 90; ++i) {
        const int x = static_cast<int>(next() % static_cast<uint32_t>(size));
        const int y = static_cast<int>(next() % static_cast<uint32_t>(size));
        const float bright = 0.4f + static_cast<float>(next() % 60) / 100.0f;
        image.At(x, y) = {bright, bright, std::min(1.0f, bright + 0.1f), 1};
    }
    return image;
}

tImage CheckMark(bool checked) {
    tImage image = Frame(32, 32, {0.05f, 0.10f, 0.20f, 0.85f}, {0.03f, 0.06f, 0.14f, 0.85f},
                         {0.35f, 0.75f, 1.0f, 1}, 2.0f, 3.0f);
    if (!checked)
        return image;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Two strokes of a tick.
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float d1 = std::fabs((fy - 17.0f) - (fx - 8.0f)) / 1.414f;
            const float d2 = std::fabs((fy - 22.0f) + (fx - 13.0f)) / 1.414f;
            const bool stroke1 = fx >= 8 && fx <= 14 && d1 < 2.2f;
            const bool stroke2 = fx >= 12 && fx <= 25 && d2 < 2.2f;
            if (stroke1 || stroke2)
                image.At(x, y) = {0.75f, 1.0f, 0.85f, 1};
        }
    return image;
}

bool WriteFile(const std::string& folder, const std::string& name, const void* data, size_t size) {
    const std::string path = folder + "\\" + name;
    if (FileSystem::WriteFileAtomic(path, data, size))
        return true;
    std::fprintf(stderr, "vltool genmenu: cannot write %s\n", FileSystem::ToHostPath(path).c_str());
    return false;
}

// The unit square, faces clockwise in the file (the engine mirrors x at the root); u runs with
// x and v down the screen (screen up is +z).
const char* const kQuad = R"(xof 0302txt 0032
// Written by vltool genmenu: a flat unit square centred on the origin.
Frame MenuQuad {
  FrameTransformMatrix {
   1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;
  }
  Mesh MenuQuadMesh {
   4;
   -0.50000;0.00000;0.50000;,
   0.50000;0.00000;0.50000;,
   0.50000;0.00000;-0.50000;,
   -0.50000;0.00000;-0.50000;;
   2;
   3;0,1,2;,
   3;0,2,3;;
   MeshNormals {
   1;
   0.00000;-1.00000;0.00000;;
   2;
   3;0,0,0;,
   3;0,0,0;;
   }
   MeshTextureCoords {
   4;
   0.00000;0.00000;,
   1.00000;0.00000;,
   1.00000;1.00000;,
   0.00000;1.00000;;
   }
   MeshMaterialList {
   1;
   1;
   0;;
   Material {
    1.000000;1.000000;1.000000;1.000000;;
    0.000000;
    0.000000;0.000000;0.000000;;
    0.000000;0.000000;0.000000;;
   }
  }
 }
}
)";

} // namespace

int RunGenMenu(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: vltool genmenu OUTDIR\n");
        return 2;
    }
    const std::string folder = HostToEnginePath(argv[1]) + "\\Models";
    FileSystem::CreateFolders(folder);
    if (!WriteFile(folder, "MenuQuad.x", kQuad, std::char_traits<char>::length(kQuad)))
        return 1;

    const tColour cyan{0.35f, 0.75f, 1.0f, 1}, dimRim{0.30f, 0.36f, 0.45f, 0.8f};
    const struct {
        const char* name;
        tImage image;
    } textures[] = {
        {"MenuPanel.tga", Frame(128, 128, {0.03f, 0.07f, 0.16f, 0.82f}, {0.02f, 0.04f, 0.10f, 0.88f}, cyan, 2.0f, 6.0f)},
        {"MenuButtonNormal.tga",
         Frame(128, 32, {0.08f, 0.16f, 0.32f, 0.85f}, {0.04f, 0.08f, 0.18f, 0.85f}, {0.25f, 0.5f, 0.8f, 1}, 1.0f, 2.0f)},
        {"MenuButtonHighLighted.tga",
         Frame(128, 32, {0.16f, 0.34f, 0.60f, 0.95f}, {0.08f, 0.18f, 0.36f, 0.95f}, {0.6f, 0.9f, 1.0f, 1}, 2.0f, 5.0f)},
        {"MenuButtonPressed.tga",
         Frame(128, 32, {0.45f, 0.80f, 1.00f, 1.0f}, {0.25f, 0.55f, 0.85f, 1.0f}, {0.9f, 1.0f, 1.0f, 1}, 2.0f, 3.0f)},
        {"MenuButtonDisabled.tga",
         Frame(128, 32, {0.10f, 0.11f, 0.13f, 0.6f}, {0.07f, 0.08f, 0.10f, 0.6f}, dimRim, 1.0f, 0.0f)},
        {"MenuField.tga",
         Frame(128, 32, {0.01f, 0.03f, 0.07f, 0.9f}, {0.02f, 0.05f, 0.10f, 0.9f}, {0.3f, 0.6f, 0.9f, 1}, 1.0f, 2.0f)},
        {"MenuFieldActive.tga",
         Frame(128, 32, {0.30f, 0.20f, 0.02f, 0.95f}, {0.18f, 0.10f, 0.01f, 0.95f}, {1.0f, 0.8f, 0.3f, 1}, 2.0f, 4.0f)},
        {"MenuCheckOn.tga", CheckMark(true)},
        {"MenuCheckOff.tga", CheckMark(false)},
        {"MenuTrack.tga",
         Frame(128, 16, {0.05f, 0.12f, 0.22f, 0.9f}, {0.03f, 0.07f, 0.14f, 0.9f}, {0.25f, 0.5f, 0.8f, 1}, 1.0f, 2.0f)},
        {"MenuThumb.tga",
         Frame(16, 32, {0.85f, 0.95f, 1.0f, 1.0f}, {0.45f, 0.70f, 0.95f, 1.0f}, {1.0f, 1.0f, 1.0f, 1}, 1.0f, 0.0f)},
        {"MenuCursor.tga",
         Frame(128, 16, {0.20f, 0.45f, 0.75f, 0.55f}, {0.10f, 0.25f, 0.50f, 0.55f}, {0.6f, 0.9f, 1.0f, 0.9f}, 1.0f, 2.0f)},
        {"MenuGlow.tga", Glow(64, {0.4f, 0.8f, 1.0f, 0.9f})},
        {"MenuBackdrop.tga", Backdrop(256)},
    };
    for (const auto& texture : textures) {
        const std::vector<uint8_t> bytes = texture.image.ToTga();
        if (!WriteFile(folder, texture.name, bytes.data(), bytes.size()))
            return 1;
    }
    return 0;
}
