// vltool genvideo OUT.ogv: the intro clip, rendered procedurally and encoded with FFmpeg (Theora
// pictures and Vorbis sound in OGG, 640 x 480 at 25 frames a second, four seconds). Stars scroll
// past, the Zevezodoz flies up into the picture on its engine glow, the title fades in above it,
// and the whole picture fades out at the end. Every run renders the same clip.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "platform/FileSystem.h"
#include "platform/VideoEncoder.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFps = 25;
constexpr double kSeconds = 4.0;
constexpr int kStars = 220;

struct tColour {
    float r, g, b;
};

// A frame being drawn, in floats; written out as bytes B, G, R, A at the end.
class CCanvas {
public:
    CCanvas() : m_pixels(static_cast<size_t>(kWidth) * kHeight) {}

    void Fill(int y, tColour colour) {
        for (int x = 0; x < kWidth; ++x)
            m_pixels[static_cast<size_t>(y) * kWidth + x] = colour;
    }
    void Add(int x, int y, tColour colour, float amount) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return;
        tColour& p = m_pixels[static_cast<size_t>(y) * kWidth + x];
        p.r += colour.r * amount;
        p.g += colour.g * amount;
        p.b += colour.b * amount;
    }
    void Set(int x, int y, tColour colour, float amount) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return;
        tColour& p = m_pixels[static_cast<size_t>(y) * kWidth + x];
        p.r += (colour.r - p.r) * amount;
        p.g += (colour.g - p.g) * amount;
        p.b += (colour.b - p.b) * amount;
    }
    void Write(uint8_t* bgra, float brightness) const {
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            const tColour& p = m_pixels[i];
            bgra[4 * i] = Byte(p.b * brightness);
            bgra[4 * i + 1] = Byte(p.g * brightness);
            bgra[4 * i + 2] = Byte(p.r * brightness);
            bgra[4 * i + 3] = 255;
        }
    }

private:
    static uint8_t Byte(float value) {
        return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
    }

    std::vector<tColour> m_pixels;
};

struct tStar {
    float x, y, depth;
};

std::vector<tStar> MakeStars() {
    std::vector<tStar> stars;
    uint32_t state = 12345;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xFFFF) / 65536.0f;
    };
    for (int i = 0; i < kStars; ++i)
        stars.push_back({next() * kWidth, next() * kHeight, 0.2f + 0.8f * next()});
    return stars;
}

float Smooth(float from, float to, float t) {
    const float x = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// Signed area test: inside the triangle (a, b, c) in either winding.
bool InTriangle(float px, float py, const float* a, const float* b, const float* c) {
    const float d1 = (px - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (py - b[1]);
    const float d2 = (px - c[0]) * (b[1] - c[1]) - (b[0] - c[0]) * (py - c[1]);
    const float d3 = (px - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (py - a[1]);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// The ship seen from behind and above: a long nose, swept wings, and two engines.
void DrawShip(CCanvas& canvas, float cx, float cy, float t) {
    // Engine glow first, under the hull, flickering.
    const float flicker = 0.85f + 0.15f * std::sin(t * 47.0f);
    for (int side = -1; side <= 1; side += 2) {
        const float gx = cx + side * 18.0f;
        const float gy = cy + 40.0f;
        for (int y = -30; y <= 60; ++y)
            for (int x = -20; x <= 20; ++x) {
                const float d = std::sqrt(static_cast<float>(x * x) + 0.25f * static_cast<float>(y * y));
                const float glow = std::max(0.0f, 1.0f - d / 22.0f) * flicker * (y > 0 ? 1.0f : 0.6f);
                canvas.Add(static_cast<int>(gx) + x, static_cast<int>(gy) + y, {0.4f, 0.7f, 1.0f},
                           glow * glow);
            }
    }
    const float hull[][3][2] = {
        {{0, -70}, {-16, 30}, {16, 30}},    // nose and body
        {{-10, -10}, {-70, 40}, {-10, 30}}, // left wing
        {{10, -10}, {70, 40}, {10, 30}},    // right wing
        {{-26, 20}, {-10, 20}, {-18, 46}},  // left engine
        {{26, 20}, {10, 20}, {18, 46}},     // right engine
    };
    const tColour colours[] = {{0.75f, 0.78f, 0.85f},
                               {0.5f, 0.55f, 0.65f},
                               {0.5f, 0.55f, 0.65f},
                               {0.35f, 0.35f, 0.4f},
                               {0.35f, 0.35f, 0.4f}};
    for (int y = -72; y <= 48; ++y)
        for (int x = -72; x <= 72; ++x)
            for (size_t i = 0; i < std::size(hull); ++i) {
                if (InTriangle(static_cast<float>(x), static_cast<float>(y), hull[i][0], hull[i][1],
                               hull[i][2])) {
                    // Lit from the upper left.
                    const float light = 1.0f - 0.004f * static_cast<float>(x + y);
                    const tColour c = colours[i];
                    canvas.Set(static_cast<int>(cx) + x, static_cast<int>(cy) + y,
                               {c.r * light, c.g * light, c.b * light}, 1.0f);
                }
            }
    // The cockpit.
    for (int y = -30; y <= -12; ++y)
        for (int x = -4; x <= 4; ++x)
            if (std::abs(x) * 5 <= y + 32)
                canvas.Set(static_cast<int>(cx) + x, static_cast<int>(cy) + y, {0.2f, 0.9f, 1.0f}, 0.9f);
}

// Block letters, five cells wide and seven high, for the letters of the title.
const char* Glyph(char c) {
    switch (c) {
    case 'V':
        return "X...XX...XX...XX...X.X.X..X.X...X..";
    case 'O':
        return ".XXX.X...XX...XX...XX...XX...X.XXX.";
    case 'I':
        return ".XXX...X....X....X....X....X...XXX.";
    case 'D':
        return "XXXX.X...XX...XX...XX...XX...XXXXX.";
    case 'L':
        return "X....X....X....X....X....X....XXXXX";
    case 'A':
        return ".XXX.X...XX...XXXXXXX...XX...XX...X";
    case 'N':
        return "X...XXX..XX.X.XX..XXX...XX...XX...X";
    case 'C':
        return ".XXXXX....X....X....X....X.....XXXX";
    case 'E':
        return "XXXXXX....X....XXXX.X....X....XXXXX";
    case 'R':
        return "XXXX.X...XX...XXXXX.X.X..X..X.X...X";
    default:
        return nullptr;
    }
}

void DrawTitle(CCanvas& canvas, const char* text, int top, float alpha) {
    constexpr int kCell = 8;
    constexpr int kAdvance = 6 * kCell;
    const int length = static_cast<int>(std::char_traits<char>::length(text));
    const int left = (kWidth - length * kAdvance + kCell) / 2;
    for (int i = 0; i < length; ++i) {
        const char* glyph = Glyph(text[i]);
        if (!glyph)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column) {
                if (glyph[row * 5 + column] != 'X')
                    continue;
                for (int y = 0; y < kCell - 1; ++y)
                    for (int x = 0; x < kCell - 1; ++x) {
                        // Gold, brighter at the top of each letter.
                        const float shade = 1.0f - 0.06f * static_cast<float>(row);
                        canvas.Set(left + i * kAdvance + column * kCell + x, top + row * kCell + y,
                                   {1.0f * shade, 0.8f * shade, 0.3f * shade}, alpha);
                    }
            }
    }
}

void DrawFrame(int index, const std::vector<tStar>& stars, uint8_t* bgra) {
    const float t = static_cast<float>(index) / kFps;
    CCanvas canvas;
    for (int y = 0; y < kHeight; ++y) {
        const float g = static_cast<float>(y) / kHeight;
        canvas.Fill(y, {0.0f, 0.01f + 0.03f * g, 0.05f + 0.08f * g});
    }
    // Stars scroll down past the ship, nearer ones faster and brighter.
    for (const tStar& star : stars) {
        const float y = std::fmod(star.y + t * 240.0f * star.depth, static_cast<float>(kHeight));
        const int length = 1 + static_cast<int>(star.depth * 6.0f);
        for (int k = 0; k < length; ++k)
            canvas.Add(static_cast<int>(star.x), static_cast<int>(y) - k, {0.9f, 0.9f, 1.0f},
                       star.depth * (1.0f - static_cast<float>(k) / static_cast<float>(length)));
    }
    const float arrive = Smooth(0.2f, 2.4f, t);
    DrawShip(canvas, kWidth * 0.5f, 600.0f - 270.0f * arrive, t);
    DrawTitle(canvas, "VOID LANCER", 90, Smooth(1.6f, 2.6f, t));
    const float brightness =
        Smooth(0.0f, 0.3f, t) *
        (1.0f - Smooth(static_cast<float>(kSeconds) - 0.5f, static_cast<float>(kSeconds), t + 1.0f / kFps));
    canvas.Write(bgra, brightness);
}

} // namespace

int RunGenVideo(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "vltool genvideo: expected one argument, the output file\n");
        return 2;
    }
    tVideoClipSpec spec;
    spec.container = EVideoContainer::Ogg;
    spec.video = EVideoCodec::Theora;
    spec.audio = EClipAudioCodec::Vorbis;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.framesPerSecond = kFps;
    spec.frames = static_cast<int>(kSeconds * kFps);
    spec.bitRate = 1500000;
    const std::vector<float> sound = SynthesiseIntroSound(kSeconds, spec.audioRate);
    spec.audioChannels = 1;
    const std::vector<tStar> stars = MakeStars();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeVideoClip(
            spec, [&stars](int index, uint8_t* bgra) { DrawFrame(index, stars, bgra); }, sound, bytes,
            error)) {
        std::fprintf(stderr, "vltool genvideo: %s\n", error.c_str());
        return 1;
    }
    const std::string out = HostToEnginePath(argv[1]);
    const size_t slash = out.find_last_of('\\');
    if (slash != std::string::npos)
        FileSystem::CreateFolders(out.substr(0, slash));
    if (!FileSystem::WriteFileAtomic(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "vltool genvideo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
