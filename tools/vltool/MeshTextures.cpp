// The simple models' textures: hull plating, glows and stripes shared by many models, the hulls
// of the enemy kinds, the pick-ups' gem, deep space, and for each of the five worlds its ground and its
// scenery in the world's own palette. Ground textures tile seamlessly: their noise repeats at
// the texture's edge, so rows of ground tiles show no seams as they scroll.

#include "MeshTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kSize = 64;

using tPixel = std::function<uint32_t(int x, int y)>;

std::vector<uint8_t> Tga(const tPixel& pixel) {
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSize, 0, kSize, 0, 32, 0x28};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint32_t argb = pixel(x, y);
            out.insert(out.end(),
                       {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)});
        }
    }
    return out;
}

uint32_t Rgb(int r, int g, int b, int a = 255) {
    const auto clamp = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

struct tColour {
    float r, g, b;
};

tColour Mix(const tColour& a, const tColour& b, float t) {
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t Rgb(const tColour& c) { return Rgb(int(c.r), int(c.g), int(c.b)); }

// Value noise on a lattice of `cells` x `cells` that wraps at the texture's edge.
float Lattice(int x, int y, int cells, int seed) {
    x = ((x % cells) + cells) % cells;
    y = ((y % cells) + cells) % cells;
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

float Noise(int px, int py, int cells, int seed) {
    const float fx = (static_cast<float>(px) + 0.5f) * static_cast<float>(cells) / kSize;
    const float fy = (static_cast<float>(py) + 0.5f) * static_cast<float>(cells) / kSize;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float tx = smooth(fx - static_cast<float>(x0)), ty = smooth(fy - static_cast<float>(y0));
    const float top = Lattice(x0, y0, cells, seed) * (1 - tx) + Lattice(x0 + 1, y0, cells, seed) * tx;
    const float bottom = Lattice(x0, y0 + 1, cells, seed) * (1 - tx) + Lattice(x0 + 1, y0 + 1, cells, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Three octaves, 0..1.
float Fbm(int x, int y, int seed) {
    return 0.5f * Noise(x, y, 4, seed) + 0.3f * Noise(x, y, 8, seed + 1) + 0.2f * Noise(x, y, 16, seed + 2);
}

// Hull plating: blue-grey panels with darker seams and a few rivets.
uint32_t HullPixel(int x, int y) {
    if (x % 16 == 0 || y % 16 == 0)
        return Rgb(40, 48, 64);
    if (x % 16 == 3 && y % 16 == 3)
        return Rgb(200, 210, 220);
    const int shade = ((x / 16 + y / 16) % 2) ? 150 : 170;
    return Rgb(shade - 30, shade - 10, shade + 20);
}

uint32_t CheckerPixel(int x, int y) {
    return ((x / 8 + y / 8) % 2) ? Rgb(90, 90, 100) : Rgb(170, 170, 160);
}

// A soft round glow, transparent at the rim (for additive and blended models).
uint32_t GlowPixel(int x, int y) {
    const float dx = (static_cast<float>(x) - 31.5f) / 32.0f, dy = (static_cast<float>(y) - 31.5f) / 32.0f;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float k = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
    return Rgb(int(255 * k), int(200 * k + 40 * k), int(120 * k), int(255 * k));
}

// A hot flare, white so that a model's factor colours it: a solid core and a soft halo, for
// shots that must stand out from everything else in flight.
uint32_t FlarePixel(int x, int y) {
    const float dx = (static_cast<float>(x) - 31.5f) / 32.0f, dy = (static_cast<float>(y) - 31.5f) / 32.0f;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float halo = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
    const float k = d < 0.35f ? 1.0f : std::min(1.0f, halo * 2.4f);
    return Rgb(int(255 * k), int(255 * k), int(255 * k), int(255 * k));
}

uint32_t StripePixel(int x, int y) {
    (void)y;
    return (x / 8) % 2 ? Rgb(230, 180, 40) : Rgb(60, 50, 40);
}

// A lightning streak along v: a bright core across u, flickering bands along v that show when the
// texture scrolls; transparent at the sides.
uint32_t BeamPixel(int x, int y) {
    const float u = (static_cast<float>(x) + 0.5f) / 64.0f, v = (static_cast<float>(y) + 0.5f) / 64.0f;
    const float across = 1.0f - std::fabs(2.0f * u - 1.0f);
    const float bands = v * 6.2831853f;
    const float flicker = 0.65f + 0.35f * std::sin(bands * 4.0f + 3.0f * std::sin(bands * 3.0f));
    const float k = across * across * flicker;
    return Rgb(int(180 * k + 60 * k * k), int(220 * k + 35 * k * k), 255, int(255 * k));
}

// Plain white with a grey rim: tinted by the model's colour into frames and fills of bars.
uint32_t BarPixel(int x, int y) {
    return (x < 2 || y < 2 || x > 61 || y > 61) ? Rgb(150, 150, 150) : Rgb(255, 255, 255);
}

// An enemy hull: panels of `base` with dark seams every `panel` pixels, grime from noise, and
// two bands of `marking` across it.
tPixel EnemyHull(tColour base, tColour marking, int panel, int seed) {
    return [=](int x, int y) {
        if (x % panel == 0 || y % panel == 0)
            return Rgb(Mix(base, {15, 15, 20}, 0.7f));
        const float grime = Fbm(x, y, seed);
        if ((y >= 20 && y < 26) || (y >= 40 && y < 44))
            return Rgb(Mix(marking, {0, 0, 0}, grime * 0.4f));
        return Rgb(Mix(base, {20, 20, 25}, grime * 0.6f));
    };
}

// Yellow and black hazard diagonals, for the spinning mines of the field.
uint32_t HazardPixel(int x, int y) {
    const float grime = Fbm(x, y, 31);
    const tColour colour = ((x + y) / 8) % 2 ? tColour{235, 190, 30} : tColour{30, 28, 25};
    return Rgb(Mix(colour, {60, 50, 40}, grime * 0.5f));
}

// The pick-ups' gem: near white with a sheen across it, tinted by each pick-up's colour.
uint32_t GemPixel(int x, int y) {
    const float sheen = 0.5f + 0.5f * std::sin(static_cast<float>(x + y) * 0.2f);
    const int v = 190 + int(65 * sheen);
    return Rgb(v, v, v);
}

// Deep space under the canyon: faint blue haze and scattered stars of several brightnesses.
uint32_t StarsPixel(int x, int y) {
    const float haze = Fbm(x, y, 91);
    tColour colour = Mix({2, 3, 10}, {18, 22, 48}, (haze - 0.3f) * 2.0f);
    const float star = Lattice(x, y, kSize, 97);
    if (star > 0.985f) {
        const float k = (star - 0.985f) / 0.015f;
        colour = Mix(colour, {255, 250, 235}, 0.4f + 0.6f * k);
    }
    return Rgb(colour);
}

// One world's look: ground colours from low to high, the colour of its cracks or lights, and how
// its scenery is lit.
struct tWorldPalette {
    tColour low, high, accent;
    int seed;
};

const tWorldPalette kWorlds[5] = {
    {{38, 58, 44}, {118, 138, 96}, {170, 200, 120}, 11},  // moss and slate
    {{88, 116, 156}, {228, 240, 252}, {40, 70, 130}, 23},  // ice fields with deep blue cracks
    {{40, 28, 26}, {98, 70, 58}, {255, 120, 30}, 37},      // basalt split by lava
    {{58, 36, 72}, {120, 84, 120}, {110, 220, 90}, 41},    // a violet swamp with glowing pools
    {{34, 38, 48}, {74, 82, 96}, {60, 220, 240}, 53},      // a dark metal city lit by cyan lines
};

// The ground of a world: two-tone noise, with the accent where a thin ridge of a second noise
// runs (cracks, pools or, in the city, a lit grid).
tPixel Ground(int world) {
    const tWorldPalette& p = kWorlds[world];
    return [p, world](int x, int y) {
        const float n = Fbm(x, y, p.seed);
        tColour colour = Mix(p.low, p.high, (n - 0.25f) * 2.0f);
        if (world == 4) {
            const bool line = x % 16 == 0 || y % 16 == 0;
            const bool nearLine = x % 16 == 1 || y % 16 == 1 || x % 16 == 15 || y % 16 == 15;
            return Rgb(line ? p.accent : nearLine ? Mix(colour, p.accent, 0.35f) : colour);
        }
        const float ridge = std::fabs(Fbm(x, y, p.seed + 7) - 0.5f);
        if (ridge < 0.035f)
            colour = Mix(p.accent, colour, ridge / 0.035f * 0.6f);
        return Rgb(colour);
    };
}

// A world's scenery piece: its high colour streaked by noise, with accent lights in rows.
tPixel Scenery(int world) {
    const tWorldPalette& p = kWorlds[world];
    return [p](int x, int y) {
        if (y % 12 == 6 && x % 8 < 3)
            return Rgb(p.accent);
        const float n = Fbm(x, y, p.seed + 3);
        return Rgb(Mix(p.low, p.high, 0.3f + n));
    };
}

} // namespace

std::vector<tMeshTexture> MeshTextures() {
    const struct {
        const char* name;
        tPixel pixel;
    } fixed[] = {
        {"Hull.tga", HullPixel},
        {"Checker.tga", CheckerPixel},
        {"Glow.tga", GlowPixel},
        {"Flare.tga", FlarePixel},
        {"Stripes.tga", StripePixel},
        {"Beam.tga", BeamPixel},
        {"Bar.tga", BarPixel},
        {"Gem.tga", GemPixel},
        {"Stars.tga", StarsPixel},
        {"Hazard.tga", HazardPixel},
        {"Dart.tga", EnemyHull({170, 40, 36}, {235, 230, 220}, 32, 61)},
        {"Gunship.tga", EnemyHull({96, 104, 60}, {30, 30, 30}, 16, 67)},
        {"Lancer.tga", EnemyHull({104, 62, 140}, {240, 200, 60}, 16, 71)},
        {"Bomber.tga", EnemyHull({64, 66, 72}, {230, 120, 30}, 21, 73)},
        {"Warden.tga", EnemyHull({40, 90, 110}, {220, 60, 50}, 16, 79)},
    };
    std::vector<tMeshTexture> textures;
    for (const auto& texture : fixed)
        textures.push_back({texture.name, Tga(texture.pixel)});
    for (int world = 0; world < 5; ++world) {
        const std::string number = std::to_string(world + 1);
        textures.push_back({"Ground" + number + ".tga", Tga(Ground(world))});
        textures.push_back({"Scenery" + number + ".tga", Tga(Scenery(world))});
    }
    return textures;
}
