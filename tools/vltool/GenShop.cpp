// vltool genshop OUTDIR: the look of the HUD and the shop, as textures in OUTDIR/Models drawn on
// the menus' flat square (vltool genmenu): the red rim that flashes when the ship is hit, the HUD
// strips, energy lamp and boss's health bar, the shop's icons (five lasers, five rockets, armour,
// battery) and its hull bar. Every run writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "platform/FileSystem.h"

namespace {

struct tRgba {
    float r, g, b, a;
};

// Pixels over normalised coordinates: u right, v down, both 0..1 at pixel centres' range.
class CPicture {
public:
    CPicture(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width * height)) {}

    template <class F>
    CPicture& Paint(F&& shade) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const float u = (float(x) + 0.5f) / float(m_width);
                const float v = (float(y) + 0.5f) / float(m_height);
                const tRgba over = shade(u, v);
                tRgba& under = m_pixels[size_t(y * m_width + x)];
                // "Over" compositing, so shapes can be layered.
                const float a = over.a + under.a * (1.0f - over.a);
                if (a > 0.0f) {
                    under.r = (over.r * over.a + under.r * under.a * (1.0f - over.a)) / a;
                    under.g = (over.g * over.a + under.g * under.a * (1.0f - over.a)) / a;
                    under.b = (over.b * over.a + under.b * under.a * (1.0f - over.a)) / a;
                }
                under.a = a;
            }
        return *this;
    }

    // 32-bit uncompressed TGA, top-left origin.
    [[nodiscard]] std::vector<uint8_t> Tga() const {
        std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    uint8_t(m_width), uint8_t(m_width >> 8), uint8_t(m_height), uint8_t(m_height >> 8),
                                    32, 0x28};
        const auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        for (const tRgba& c : m_pixels)
            out.insert(out.end(), {byte(c.b), byte(c.g), byte(c.r), byte(c.a)});
        return out;
    }

private:
    int m_width, m_height;
    std::vector<tRgba> m_pixels;
};

// 1 inside, 0 outside, a one-pixel-ish soft edge; `d` is a signed distance (negative inside).
float Fill(float d, float softness) {
    return std::clamp(0.5f - d / softness, 0.0f, 1.0f);
}

float Box(float u, float v, float cu, float cv, float hu, float hv) {
    return std::max(std::fabs(u - cu) - hu, std::fabs(v - cv) - hv);
}

tRgba With(tRgba c, float coverage) {
    c.a *= coverage;
    return c;
}

// Dark at the centre, red towards the rim: scaled over the whole screen as the hit flash.
CPicture DamageRim() {
    return CPicture(128, 128).Paint([](float u, float v) {
        const float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
        const float t = std::clamp(1.0f - edge / 0.22f, 0.0f, 1.0f);
        return tRgba{0.9f, 0.08f, 0.04f, t * t * 0.85f};
    });
}

// A translucent strip behind the HUD's numbers with a thin lit line along its inner edge.
CPicture Strip(bool lineAtBottom) {
    return CPicture(64, 32).Paint([=](float u, float v) {
        const float fade = std::clamp(std::min(u, 1.0f - u) / 0.15f, 0.0f, 1.0f);
        const float line = std::fabs(v - (lineAtBottom ? 0.92f : 0.08f)) < 0.05f ? 1.0f : 0.0f;
        const tRgba body{0.02f, 0.06f, 0.14f, 0.55f * fade};
        return line > 0 ? tRgba{0.35f, 0.85f, 1.0f, 0.9f * fade} : body;
    });
}

// A rounded lamp lit in green-yellow: the energy gauge fades it with the battery.
CPicture Lamp() {
    return CPicture(64, 16).Paint([](float u, float v) {
        const float d = Box(u, v, 0.5f, 0.5f, 0.42f, 0.22f);
        const float glow = std::clamp(1.0f - std::fabs(v - 0.5f) * 1.6f, 0.0f, 1.0f);
        return With({0.55f + 0.4f * u, 1.0f, 0.25f, 0.6f + 0.4f * glow}, Fill(d * 64.0f, 1.5f));
    });
}

// The frame every shop icon sits in.
tRgba IconFrame(float u, float v) {
    const float d = Box(u, v, 0.5f, 0.5f, 0.46f, 0.46f);
    const float rim = Fill(std::fabs(d + 0.02f) * 64.0f - 1.0f, 1.5f);
    if (rim > 0.0f)
        return {0.35f, 0.8f, 1.0f, 0.9f * rim};
    return With({0.03f, 0.08f, 0.18f, 0.85f}, Fill(d * 64.0f, 1.5f));
}

// Laser n (1..5): n parallel beams in a colour that warms with the level of the weapon.
CPicture LaserIcon(int n) {
    const tRgba colours[] = {{0.3f, 1.0f, 0.4f, 1}, {0.3f, 0.8f, 1.0f, 1}, {0.9f, 0.4f, 1.0f, 1},
                             {1.0f, 0.75f, 0.2f, 1}, {1.0f, 0.3f, 0.25f, 1}};
    const tRgba colour = colours[n - 1];
    CPicture picture(64, 64);
    picture.Paint(IconFrame);
    return picture.Paint([=](float u, float v) {
        float best = 1.0f;
        for (int i = 0; i < n; ++i) {
            const float x = 0.5f + (float(i) - float(n - 1) / 2.0f) * 0.14f;
            best = std::min(best, Box(u, v, x, 0.5f, 0.025f, 0.3f));
        }
        const float core = Fill(best * 64.0f, 1.5f);
        const float halo = std::clamp(1.0f - (best + 0.03f) / 0.07f, 0.0f, 1.0f) * 0.5f;
        return With(colour, std::max(core, halo));
    });
}

// Rocket n (1..5): a rocket body with fins in the type's colour, nose up.
CPicture RocketIcon(int n) {
    const tRgba colours[] = {{0.85f, 0.85f, 0.9f, 1}, {1.0f, 0.55f, 0.2f, 1}, {0.4f, 0.9f, 0.5f, 1},
                             {0.5f, 0.6f, 1.0f, 1}, {1.0f, 0.9f, 0.3f, 1}};
    CPicture picture(64, 64);
    picture.Paint(IconFrame);
    return picture.Paint([=](float u, float v) {
        const float body = Box(u, v, 0.5f, 0.55f, 0.08f, 0.25f);
        // The nose: a triangle above the body.
        const float nose = std::max(0.3f - v, std::fabs(u - 0.5f) * 2.6f - (v - 0.14f));
        const float nose2 = std::max(nose, v - 0.31f);
        const float fins = std::max(Box(u, v, 0.5f, 0.74f, 0.2f, 0.06f), -(std::fabs(u - 0.5f) - 0.1f));
        const float shape = std::min({body, nose2, fins});
        const float flame = Box(u, v, 0.5f, 0.86f, 0.05f, 0.05f);
        if (flame < 0.0f)
            return tRgba{1.0f, 0.6f, 0.1f, 0.9f};
        return With(colours[n - 1], Fill(shape * 64.0f, 1.5f));
    });
}

// A shield for the armour.
CPicture ArmorIcon() {
    CPicture picture(64, 64);
    picture.Paint(IconFrame);
    return picture.Paint([](float u, float v) {
        const float x = std::fabs(u - 0.5f);
        const float top = 0.2f - v;
        const float sides = x - 0.26f;
        // Below the middle the sides close in to a point.
        const float point = v > 0.5f ? x - 0.26f * (1.0f - (v - 0.5f) / 0.32f) : -1.0f;
        const float shape = std::max({top, sides, point});
        const float inner = std::max({top + 0.05f, sides + 0.05f, point + 0.05f});
        const tRgba steel{0.7f, 0.78f, 0.88f, 1};
        const tRgba face{0.25f, 0.45f, 0.75f, 1};
        return inner < 0 ? With(face, Fill(inner * 64.0f, 1.5f)) : With(steel, Fill(shape * 64.0f, 1.5f));
    });
}

// A battery with three lit cells.
CPicture BatteryIcon() {
    CPicture picture(64, 64);
    picture.Paint(IconFrame);
    picture.Paint([](float u, float v) {
        const float shell = std::min(Box(u, v, 0.5f, 0.55f, 0.18f, 0.28f), Box(u, v, 0.5f, 0.22f, 0.07f, 0.04f));
        return With({0.75f, 0.8f, 0.85f, 1}, Fill(shell * 64.0f, 1.5f));
    });
    return picture.Paint([](float u, float v) {
        float cells = 1.0f;
        for (int i = 0; i < 3; ++i)
            cells = std::min(cells, Box(u, v, 0.5f, 0.7f - 0.15f * float(i), 0.13f, 0.055f));
        return With({0.4f, 1.0f, 0.35f, 1}, Fill(cells * 64.0f, 1.5f));
    });
}

// The hull bar's fill: green, lighter at the top.
CPicture BarFill() {
    return CPicture(64, 16).Paint([](float, float v) {
        return tRgba{0.2f + 0.3f * (1.0f - v), 0.85f, 0.35f + 0.2f * (1.0f - v), 0.95f};
    });
}

// The boss's health bar: a dark well with a lit rim, and its fill, red running into orange,
// lighter at the top; apart from the ship's green gauges at a glance.
CPicture BossFrame() {
    return CPicture(128, 16).Paint([](float u, float v) {
        const float d = Box(u, v, 0.5f, 0.5f, 0.49f, 0.42f);
        const float rim = Fill(std::fabs(d + 0.03f) * 40.0f - 1.0f, 1.5f);
        if (rim > 0.0f)
            return tRgba{1.0f, 0.45f, 0.6f, 0.9f * rim};
        return With({0.08f, 0.02f, 0.05f, 0.75f}, Fill(d * 40.0f, 1.5f));
    });
}

CPicture BossFill() {
    return CPicture(128, 16).Paint([](float u, float v) {
        return tRgba{1.0f, 0.15f + 0.45f * u + 0.25f * (1.0f - v), 0.12f + 0.2f * (1.0f - v), 0.95f};
    });
}

bool Write(const std::string& folder, const std::string& name, const CPicture& picture) {
    const std::vector<uint8_t> bytes = picture.Tga();
    const std::string path = folder + "\\" + name;
    if (FileSystem::WriteFileAtomic(path, bytes.data(), bytes.size()))
        return true;
    std::fprintf(stderr, "vltool genshop: cannot write %s\n", FileSystem::ToHostPath(path).c_str());
    return false;
}

} // namespace

int RunGenShop(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: vltool genshop OUTDIR\n");
        return 2;
    }
    const std::string folder = HostToEnginePath(argv[1]) + "\\Models";
    FileSystem::CreateFolders(folder);
    bool ok = Write(folder, "HudDamage.tga", DamageRim()) && Write(folder, "HudStripTop.tga", Strip(true)) &&
              Write(folder, "HudStripBottom.tga", Strip(false)) && Write(folder, "HudLamp.tga", Lamp()) &&
              Write(folder, "ShopArmor.tga", ArmorIcon()) && Write(folder, "ShopBattery.tga", BatteryIcon()) &&
              Write(folder, "ShopBar.tga", BarFill()) && Write(folder, "HudBossFrame.tga", BossFrame()) &&
              Write(folder, "HudBossFill.tga", BossFill());
    for (int n = 1; ok && n <= 5; ++n)
        ok = Write(folder, "ShopLaser" + std::to_string(n) + ".tga", LaserIcon(n)) &&
             Write(folder, "ShopRocket" + std::to_string(n) + ".tga", RocketIcon(n));
    return ok ? 0 : 1;
}
