// vltool gensound OUTDIR: the game's sound effects (OUTDIR/Sound/*.wav, 16-bit mono 22050 Hz)
// and music loops (OUTDIR/Music/action_world1..5.ogg and pad_world1..5.ogg, OGG Vorbis stereo
// 22050 Hz), all procedural: every run synthesises the same sounds. Effects are short gestures
// (sweeps, filtered noise, note sequences); music is a loop of a few bars over a minor chord
// progression, written modulo its length so that note tails wrap round and the loop is seamless.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Commands.h"
#include "platform/AudioDecoder.h"
#include "platform/FileSystem.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Mono = std::vector<float>;

// Deterministic noise and choices (xorshift), so a build always makes the same files.
class CRandom {
public:
    // Multiplying spreads nearby seeds (world numbers, step indices) apart, and adding 1 makes
    // seed 0 start from state 1; a xorshift state of zero would stay zero forever.
    explicit CRandom(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    // The same seed always yields the same sequence, which is what keeps the output files
    // identical between runs.
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // The low 16 bits (0..65535) are divided by 32768 and shifted down by 1, giving -1 up to just
    // under 1.
    float Noise() { return static_cast<float>(Next() & 0xFFFF) / 32768.0f - 1.0f; }
    // An integer in 0..n-1 by modulo; n must be positive.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t m_state;
};

// One-pole low-pass; the high-pass is the input minus the low-pass.
class CLowPass {
public:
    // The coefficient is recomputed on every call, so the cutoff may change per sample. For 6000
    // Hz, 2π·6000/22050 ≈ 1.71 and a ≈ 0.82; for 300 Hz, a ≈ 0.08. A lower cutoff therefore
    // follows the input more slowly.
    float Run(float x, double cutoffHz) {
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoffHz / kRate);
        m_z += static_cast<float>(a) * (x - m_z);
        return m_z;
    }

private:
    // The filter memory starts at zero, so each fresh CLowPass, including each note's own copy in
    // the music, begins from silence.
    float m_z = 0.0f;
};

enum class EWave { Sine, Square, Saw, Triangle };

// Phase is counted in cycles and may grow without bound; only its fractional part p matters.
// Square and saw peak at ±0.6 and ±0.7, while sine and triangle reach ±1. For the triangle, p=0
// gives -1, p=0.5 gives +1, and p→1 returns to -1.
float Wave(EWave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
    case EWave::Sine:
        return static_cast<float>(std::sin(2.0 * kPi * p));
    case EWave::Square:
        return p < 0.5 ? 0.6f : -0.6f;
    case EWave::Saw:
        return static_cast<float>(2.0 * p - 1.0) * 0.7f;
    case EWave::Triangle:
        return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    }
    return 0.0f;
}

// Truncates to whole frames: 0.12 s gives 2646 frames.
int Frames(double seconds) {
    return static_cast<int>(seconds * kRate);
}

// Equal temperament with note 69 at 440 Hz, so note 57 gives 220 Hz and note 45 gives 110 Hz.
double MidiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Attack of a few milliseconds, then an exponential decay with time constant `decay` seconds.
float Envelope(double t, double attack, double decay) {
    // The value falls to e^-1 ≈ 0.37 once `decay` seconds have passed after the attack.
    return static_cast<float>(t < attack ? t / attack : std::exp(-(t - attack) / decay));
}

// Scales the buffer so its largest magnitude becomes exactly `peak`. An empty or all-zero buffer
// is left untouched, which avoids dividing by zero.
void Normalise(Mono& s, float peak) {
    float max = 0.0f;
    for (float v : s)
        max = std::max(max, std::fabs(v));
    if (max > 0.0f)
        for (float& v : s)
            v *= peak / max;
}

// A tone whose pitch glides exponentially from f0 to f1; `detune` adds a second voice.
Mono Sweep(double seconds, double f0, double f1, EWave wave, double decay, double detune = 0.0) {
    Mono s(static_cast<size_t>(Frames(seconds)));
    double phase = 0.0, phase2 = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Frequency glides geometrically, so f0 must be nonzero. For 1750→500 Hz over 0.15 s, the
        // halfway value is 1750·(500/1750)^0.5 ≈ 935 Hz.
        const double f = f0 * std::pow(f1 / f0, t / seconds);
        // Phase is accumulated from the instantaneous frequency rather than computed as f·t, so
        // the changing pitch never makes the waveform jump.
        phase += f / kRate;
        phase2 += f * (1.0 + detune) / kRate;
        float v = Wave(wave, phase);
        // The second voice runs a fraction `detune` higher, and the two are averaged so the peak
        // stays the same.
        if (detune != 0.0)
            v = 0.5f * (v + Wave(wave, phase2));
        // The last few milliseconds fade to nothing, so the end does not click.
        s[i] = v * Envelope(t, 0.003, decay) * std::min(1.0f, static_cast<float>(s.size() - i) / 60.0f);
    }
    return s;
}

// Filtered noise with a falling cutoff and a low thump whose pitch drops: explosions and hits.
Mono Blast(double seconds, double cutoff, double thumpHz, uint32_t seed, double crackle) {
    Mono s(static_cast<size_t>(Frames(seconds)));
    CRandom random(seed);
    CLowPass low, low2;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The cutoff falls from 60+cutoff toward 60 Hz with time constant 0.3·seconds. For
        // explosion_small (0.6 s, 3000 Hz) it is about 1164 Hz at 0.18 s.
        const double c = 60.0 + cutoff * std::exp(-t / (seconds * 0.3));
        // Two one-pole stages in series at the same cutoff roll off high noise more steeply than
        // one stage would.
        float noise = low2.Run(low.Run(random.Noise(), c), c);
        // A crackle fires with probability crackle·e^-4t: at 0.2 that is about 20% of samples at
        // t=0 and 2.7% at 0.5 s. The test and the crackle draw from the same generator, so
        // reordering these calls changes every later sample.
        if (random.Below(1000) < crackle * 1000 * std::exp(-t * 4.0))
            noise += random.Noise() * 0.8f;
        // The thump's frequency decays as thumpHz·e^-6t. With thumpHz 0 the phase stays 0 and the
        // sine adds nothing, which gives enemy_discharge and hit_metal noise only.
        phase += thumpHz * std::exp(-t * 6.0) / kRate;
        const float thump = Wave(EWave::Sine, phase) * Envelope(t, 0.002, seconds * 0.15);
        s[i] = (noise * 2.5f + thump) * Envelope(t, 0.004, seconds * 0.35);
    }
    return s;
}

// A short tune: each note (MIDI number, seconds) with a plucked envelope.
Mono Notes(const std::vector<std::pair<int, double>>& notes, EWave wave, double decay) {
    // Notes are appended one after another, so the result's length is the sum of each note's
    // frames.
    Mono s;
    for (const auto& [note, seconds] : notes) {
        const double hz = MidiHz(note);
        const int n = Frames(seconds);
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // t restarts at zero for every note, so each note begins at phase zero with its own
            // attack. Its last 60 frames (≈2.7 ms) fade out so neighbouring notes do not click.
            s.push_back(Wave(wave, hz * t) * Envelope(t, 0.004, decay) *
                        static_cast<float>(std::min(1.0, (n - i) / 60.0)));
        }
    }
    return s;
}

// `a` is taken by value and padded with zeros to the longer length. Both inputs start at frame
// zero, so they are aligned at their starts.
Mono Mix(Mono a, const Mono& b, float gain) {
    a.resize(std::max(a.size(), b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        a[i] += gain * b[i];
    return a;
}

Mono RocketLaunch(uint32_t seed) {
    Mono s(static_cast<size_t>(Frames(0.9)));
    CRandom random(seed);
    CLowPass low;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The cutoff opens over the first 0.12 s while also decaying: at 0.12 s it is
        // 400+3000·e^-0.3 ≈ 2622 Hz, and it then sinks back toward 400 Hz.
        const double cutoff = 400.0 + 3000.0 * std::min(1.0, t / 0.12) * std::exp(-t * 2.5);
        // A low saw whose pitch wobbles 70±20 Hz at 40 radians per second, about 6.4 times a
        // second.
        phase += (70.0 + 20.0 * std::sin(t * 40.0)) / kRate;
        s[i] = (low.Run(random.Noise(), cutoff) * 2.0f + 0.4f * Wave(EWave::Saw, phase)) *
               Envelope(t, 0.03, 0.3);
    }
    return s;
}

// Holds a generator rather than samples, so each effect is synthesised only when RunGenSound calls
// make, one at a time.
struct tEffect {
    std::string file;
    std::function<Mono()> make;
};

// The peak each effect is written at, the mix of the game: what fires or strikes many times a
// second stays low under the music, so that both are heard; what the player must not miss (a
// hit on the ship, the alert, big explosions) stands out. Files not named here take kLoud.
constexpr float kLoud = 0.8f;
// A prefix matches when rfind(prefix, 0) == 0, and the first matching entry wins. So "pickup" sets
// pickup_money, pickup_bonus and pickup_life to 0.6, while explosion_big matches nothing and takes
// kLoud.
float MixLevel(const std::string& file) {
    static const struct {
        const char* prefix;
        float level;
    } kLevels[] = {
        {"zevezodoz_lazer", 0.3f},  {"hit_metal", 0.3f},       {"enemy_lazer", 0.45f},  {"enemy_discharge", 0.5f},
        {"rocket_launch", 0.5f},    {"rocket_heavy", 0.6f},    {"explosion_small", 0.55f}, {"menu_move", 0.35f},
        {"button_click", 0.5f},     {"pickup", 0.6f},          {"laser_switch", 0.5f},  {"rocket_switch", 0.5f},
        {"rocket_auto_switch", 0.5f}, {"no_rockets", 0.5f},    {"shop_", 0.6f},         {"ship_hit", 0.85f},
        {"explosion_ship", 0.9f},   {"health_alert", 0.75f},
    };
    for (const auto& entry : kLevels)
        if (file.rfind(entry.prefix, 0) == 0)
            return entry.level;
    return kLoud;
}

std::vector<tEffect> Effects() {
    std::vector<tEffect> effects;
    // Higher levels sound higher, longer and slower-decaying. Level 1 sweeps 1750→500 Hz in 0.15 s
    // on a square with no detune; level 5 sweeps 3150→≈573 Hz in 0.27 s on a saw with 5% detune.
    for (int level = 1; level <= 5; ++level) {
        const double top = 1400.0 + 350.0 * level;
        const std::string file = "zevezodoz_lazer" + std::to_string(level) + ".wav";
        // top and level are captured by value, so each lambda keeps its own level after the loop
        // moves on.
        effects.push_back({file, [top, level] {
                               return Sweep(0.12 + 0.03 * level, top, top / (3.0 + level * 0.5),
                                            level < 3 ? EWave::Square : EWave::Saw, 0.06 + 0.01 * level,
                                            level > 1 ? 0.01 * level : 0.0);
                           }});
    }
    effects.push_back({"enemy_lazer.wav", [] { return Sweep(0.22, 900.0, 180.0, EWave::Saw, 0.08, 0.02); }});
    effects.push_back({"enemy_discharge.wav", [] {
                           return Mix(Sweep(0.35, 300.0, 1200.0, EWave::Square, 0.15),
                                      Blast(0.35, 5000.0, 0.0, 7, 0.2), 0.4f);
                       }});
    // Each noisy effect has its own fixed seed (11, 12, 21, …), so its noise is stable across runs
    // and differs from the others'.
    effects.push_back({"rocket_launch.wav", [] { return RocketLaunch(11); }});
    effects.push_back({"rocket_heavy.wav",
                       [] { return Mix(RocketLaunch(12), Sweep(0.9, 120.0, 50.0, EWave::Saw, 0.4), 0.5f); }});
    effects.push_back({"explosion_small.wav", [] { return Blast(0.6, 3000.0, 110.0, 21, 0.05); }});
    effects.push_back({"explosion_big.wav", [] { return Blast(1.4, 2200.0, 80.0, 22, 0.12); }});
    effects.push_back({"explosion_ship.wav", [] {
                           return Mix(Blast(2.0, 1800.0, 60.0, 23, 0.2),
                                      Sweep(2.0, 400.0, 40.0, EWave::Saw, 0.6), 0.3f);
                       }});
    effects.push_back({"hit_metal.wav", [] {
                           return Mix(Blast(0.15, 6000.0, 0.0, 31, 0.0),
                                      Sweep(0.15, 2300.0, 2100.0, EWave::Triangle, 0.04), 0.5f);
                       }});
    effects.push_back({"pickup.wav", [] {
                           return Notes({{76, 0.06}, {81, 0.06}, {88, 0.16}}, EWave::Square, 0.08);
                       }});
    effects.push_back({"pickup_money.wav", [] {
                           return Notes({{88, 0.05}, {95, 0.2}}, EWave::Triangle, 0.1);
                       }});
    effects.push_back(
        {"pickup_bonus.wav", [] {
             return Notes({{72, 0.05}, {76, 0.05}, {79, 0.05}, {84, 0.05}, {88, 0.2}}, EWave::Square, 0.07);
         }});
    effects.push_back(
        {"pickup_life.wav", [] {
             return Notes({{79, 0.08}, {84, 0.08}, {88, 0.08}, {91, 0.3}}, EWave::Triangle, 0.15);
         }});
    effects.push_back({"button_click.wav", [] { return Sweep(0.03, 2500.0, 1200.0, EWave::Square, 0.006); }});
    effects.push_back({"laser_switch.wav", [] {
                           return Notes({{84, 0.05}, {91, 0.08}}, EWave::Square, 0.04);
                       }});
    effects.push_back({"rocket_switch.wav", [] {
                           return Mix(Blast(0.12, 1500.0, 150.0, 41, 0.0),
                                      Notes({{60, 0.05}, {67, 0.07}}, EWave::Square, 0.04), 0.6f);
                       }});
    effects.push_back({"rocket_auto_switch.wav", [] {
                           return Notes({{86, 0.07}, {86, 0.07}, {86, 0.07}}, EWave::Square, 0.03);
                       }});
    effects.push_back({"no_rockets.wav", [] { return Notes({{45, 0.12}, {44, 0.2}}, EWave::Saw, 0.1); }});
    effects.push_back(
        {"health_alert.wav", [] {
             return Notes({{81, 0.15}, {76, 0.15}, {81, 0.15}, {76, 0.15}}, EWave::Triangle, 0.5);
         }});
    effects.push_back({"shop_buy.wav", [] {
                           return Notes({{84, 0.06}, {88, 0.06}, {91, 0.25}}, EWave::Sine, 0.12);
                       }});
    effects.push_back({"shop_deny.wav", [] { return Notes({{50, 0.25}}, EWave::Square, 0.2); }});
    effects.push_back({"shop_sell.wav", [] {
                           return Notes({{91, 0.06}, {84, 0.18}}, EWave::Sine, 0.1);
                       }});
    // A blow on the hull: a dull thump under a short metallic rattle.
    effects.push_back({"ship_hit.wav", [] {
                           return Mix(Blast(0.35, 1400.0, 75.0, 51, 0.15),
                                      Sweep(0.2, 620.0, 240.0, EWave::Square, 0.05, 0.03), 0.35f);
                       }});
    effects.push_back({"menu_move.wav", [] { return Sweep(0.05, 1500.0, 1900.0, EWave::Triangle, 0.015); }});
    return effects;
}

// Music: a stereo loop whose notes are written modulo the loop length.
class CLoop {
public:
    // m_frames is declared before m_left and m_right, so it is initialised first and the channels
    // are sized from it. It must be positive, or the modulo in Add divides by zero.
    explicit CLoop(double seconds) : m_frames(Frames(seconds)), m_left(m_frames), m_right(m_frames) {}

    // Adds `voice(t)` for `seconds` from `start` seconds, panned -1 (left) .. 1 (right).
    template <class Voice> void Add(double start, double seconds, float pan, Voice&& voice) {
        const int first = Frames(start);
        const int n = Frames(seconds);
        // Constant-power pan, so l²+r² stays 1. Pan 0 gives both gains ≈0.707, pan -1 gives left 1
        // and right 0, and pan 0.5 gives 0.5 and ≈0.866.
        const float l = std::sqrt(0.5f * (1.0f - pan)), r = std::sqrt(0.5f * (1.0f + pan));
        for (int i = 0; i < n; ++i) {
            // voice is called once per frame in order, with time measured from the note's own
            // start, so stateful voices (filters, noise) advance one sample per call.
            const float v = voice(static_cast<double>(i) / kRate);
            // Frames past the end wrap to the loop's start. A note starting 1 s before the end and
            // lasting 3 s writes its last 2 s at the beginning.
            const size_t at = static_cast<size_t>((first + i) % m_frames);
            m_left[at] += v * l;
            m_right[at] += v * r;
        }
    }

    // Interleaved stereo, softly limited.
    std::vector<float> Interleave() const {
        float max = 0.0f;
        for (int i = 0; i < m_frames; ++i)
            max = std::max({max, std::fabs(m_left[i]), std::fabs(m_right[i])});
        // The peak is scaled to 1.1 before tanh; tanh(1.1) ≈ 0.80, so the loudest sample leaves at
        // about 0.56 after the 0.7 factor, and quieter samples are bent less. A silent loop keeps
        // gain 1.
        const float gain = max > 0.0f ? 1.1f / max : 1.0f;
        std::vector<float> out(static_cast<size_t>(m_frames) * 2);
        for (int i = 0; i < m_frames; ++i) {
            out[2 * i] = 0.7f * std::tanh(gain * m_left[i]);
            out[2 * i + 1] = 0.7f * std::tanh(gain * m_right[i]);
        }
        return out;
    }
    [[nodiscard]] int GetFrames() const { return m_frames; }

private:
    int m_frames;
    std::vector<float> m_left, m_right;
};

// Semitone offsets of the natural minor scale's seven degrees.
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// MIDI note of scale degree `degree` (may exceed 6) above `root`.
int Degree(int root, int degree) {
    // Degree 9 is kMinor[2] plus an octave, i.e. root+15. A negative degree would index outside
    // kMinor.
    return root + kMinor[degree % 7] + 12 * (degree / 7);
}

// Tempos are in beats per minute. progression holds four scale degrees used as chord roots: one
// per bar in ActionTrack and one per two bars in PadTrack.
struct tWorldStyle {
    int root;
    int actionTempo;
    int padTempo;
    int progression[4];
};

// Indexed by world-1, so worlds run 1..5.
constexpr tWorldStyle kWorlds[5] = {
    {45, 132, 76, {0, 5, 3, 6}}, {43, 138, 72, {0, 3, 4, 0}}, {40, 142, 80, {0, 6, 5, 4}},
    {47, 136, 70, {0, 2, 5, 6}}, {41, 148, 84, {0, 5, 6, 4}},
};

std::vector<float> ActionTrack(int world) {
    const tWorldStyle& style = kWorlds[world - 1];
    // World 1 at 132 bpm has a beat of about 0.4545 s and a 32-beat loop of about 14.55 s.
    const double beat = 60.0 / style.actionTempo;
    const int bars = 8;
    CLoop loop(bars * 4 * beat);
    // The first two draws from a per-world seed fix each world's bass octaves and lead rhythm.
    CRandom random(100 + static_cast<uint32_t>(world));
    const uint32_t bassPattern = random.Next(), leadPattern = random.Next();
    for (int bar = 0; bar < bars; ++bar) {
        const int chord = style.progression[bar % 4];
        for (int step = 0; step < 16; ++step) {
            const double at = (bar * 16 + step) * beat / 4;
            // Kick on steps 0 and 8 (the sixteenth-note grid), with an extra kick on step 10 of
            // each odd bar.
            if (step % 8 == 0 || (step == 10 && bar % 2 == 1)) {
                // The phase 45t + 12(1-e^-30t) has frequency 45 + 360e^-30t, so the kick starts
                // near 405 Hz and drops to 45 Hz within about 0.1 s.
                loop.Add(at, 0.3, 0.0f, [](double t) {
                    return 0.9f *
                           std::sin(2.0f * float(kPi) *
                                    float(45.0 * t + 12.0 * (1.0 - std::exp(-t * 30.0)))) *
                           Envelope(t, 0.002, 0.12);
                });
            }
            // Snare on steps 4 and 12. Each hit's noise is seeded by its position, so hits differ
            // from each other yet repeat exactly between runs; `mutable` lets the copied generator
            // advance.
            if (step % 8 == 4) {
                loop.Add(at, 0.2, 0.1f,
                         [noise = CRandom(static_cast<uint32_t>(bar * 16 + step))](double t) mutable {
                             return (0.5f * noise.Noise() + 0.3f * Wave(EWave::Sine, 185.0 * t)) *
                                    Envelope(t, 0.001, 0.05);
                         });
            }
            // Hi-hat on every even step: noise minus its 6000 Hz low-pass leaves only the highs.
            // Steps 0, 4, 8 and 12 sit left, the others right.
            if (step % 2 == 0) {
                loop.Add(at, 0.06, step % 4 == 0 ? -0.4f : 0.4f,
                         [noise = CRandom(static_cast<uint32_t>(7 * bar + step)),
                          low = CLowPass()](double t) mutable {
                             const float n = noise.Noise();
                             return 0.25f * (n - low.Run(n, 6000.0)) * Envelope(t, 0.001, 0.015);
                         });
            }
            if (step % 2 == 0) {
                // step/2 + (bar%2)*8 selects bits 0..15 of bassPattern, so the octave-jump pattern
                // repeats every two bars.
                const bool octave = (bassPattern >> (step / 2 + (bar % 2) * 8)) & 1;
                const double hz = MidiHz(Degree(style.root - 12, chord) + (octave ? 12 : 0));
                // Bass plays the chord root an octave below style.root. Its filter opens to 1800
                // Hz and closes toward 300 Hz with a 50 ms time constant.
                loop.Add(at, beat / 2, 0.0f, [hz, low = CLowPass()](double t) mutable {
                    return 0.5f * low.Run(Wave(EWave::Saw, hz * t), 300.0 + 1500.0 * std::exp(-t * 20.0)) *
                           Envelope(t, 0.003, 0.15);
                });
            }
            // The lead starts from the third bar. Bit (step+bar)%32 of leadPattern decides whether
            // a step plays, so the rhythm shifts by one step each bar.
            if (bar >= 2 && ((leadPattern >> ((step + bar) % 32)) & 1)) {
                // step%3 adds 0, 2 or 4 degrees, giving a tone of the chord's triad two octaves
                // above style.root.
                const int note = Degree(style.root + 24, chord + 2 * (step % 3));
                loop.Add(at, 0.2, (step % 2) ? 0.5f : -0.5f, [note](double t) {
                    return 0.22f * Wave(EWave::Square, MidiHz(note) * t) * Envelope(t, 0.003, 0.06);
                });
            }
        }
    }
    return loop.Interleave();
}

std::vector<float> PadTrack(int world) {
    const tWorldStyle& style = kWorlds[world - 1];
    const double beat = 60.0 / style.padTempo;
    // World 1 at 76 bpm gives a beat of ≈0.789 s, a chord of ≈6.32 s and a loop of ≈25.3 s.
    const double chordLength = 8 * beat; // two bars each
    CLoop loop(4 * chordLength);
    // Seeds differ from ActionTrack's (100+world), so a world's two tracks draw unrelated
    // sequences.
    CRandom random(200 + static_cast<uint32_t>(world));
    for (int c = 0; c < 4; ++c) {
        const int chord = style.progression[c];
        // Voices are the triad's root, third and fifth, one octave above style.root. voice-1 pans
        // them to -1, 0 and 1.
        for (int voice = 0; voice < 3; ++voice) {
            const double hz = MidiHz(Degree(style.root + 12, chord + 2 * voice));
            // Fades in over a second and out over the next chord's first one and a half.
            loop.Add(c * chordLength, chordLength + 1.5, voice - 1.0f,
                     [hz, chordLength, low = CLowPass()](double t) mutable {
                         // With a 6.32 s chord, the sound lasts 7.82 s and reaches 0.5 at 7.07 s.
                         // The fourth chord's tail wraps into the first through CLoop::Add.
                         const double fade = std::min({1.0, t / 1.0, (chordLength + 1.5 - t) / 1.5});
                         // Three saws 0.4% apart beat against each other. The cutoff below wobbles
                         // between 300 and 1100 Hz with a period of about 9 s.
                         const float v = Wave(EWave::Saw, hz * t) + Wave(EWave::Saw, hz * 1.004 * t) +
                                         Wave(EWave::Saw, hz * 0.996 * t);
                         return 0.12f * low.Run(v, 700.0 + 400.0 * std::sin(t * 0.7)) *
                                static_cast<float>(fade);
                     });
        }
        // Each beat gets an arpeggio note unless Below(3) returns 0, so about two beats in three
        // play. The draws run in a fixed order (skip, note, pan), which keeps the sequence
        // identical every run.
        for (int b = 0; b < 8; ++b) {
            if (random.Below(3) == 0)
                continue;
            // Below(4) adds 0, 2, 4 or 6 degrees: the chord's root, third, fifth or seventh.
            const int note = Degree(style.root + 24, chord + 2 * random.Below(4));
            loop.Add(c * chordLength + b * beat, 2.5, (random.Below(3) - 1) * 0.6f, [note](double t) {
                return 0.2f * Wave(EWave::Sine, MidiHz(note) * t) * Envelope(t, 0.005, 0.6);
            });
        }
    }
    return loop.Interleave();
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!FileSystem::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "vltool gensound: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

// `rate` is an out-parameter, set to kRate for the caller.
std::vector<float> SynthesiseIntroSound(double seconds, int& rate) {
    rate = kRate;
    // The ship's engine rising as it flies in, and a minor chord under the title.
    Mono sound = Sweep(seconds, 55.0, 220.0, EWave::Saw, seconds * 0.6, 0.01);
    for (const int note : {57, 60, 64, 69}) {
        // Mix keeps the longer length, so this buffer becomes the note's 0.6·seconds of frames,
        // starting at time zero like the sweep.
        Mono chord(static_cast<size_t>(Frames(seconds * 0.4)));
        chord = Mix(chord, Notes({{note, seconds * 0.6}}, EWave::Triangle, seconds * 0.3), 1.0f);
        sound = Mix(sound, chord, 0.35f);
    }
    // Fixes the length at exactly Frames(seconds), whatever the parts' lengths.
    sound.resize(static_cast<size_t>(Frames(seconds)));
    Normalise(sound, 0.7f);
    return sound;
}

// Returns 2 for wrong usage, 1 for a folder, encoding or write failure, and 0 once every effect
// and all ten loops are written.
int RunGenSound(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "vltool gensound: expected one argument, the output folder\n");
        return 2;
    }
    const std::string out = HostToEnginePath(argv[1]);
    if (!FileSystem::CreateFolders(out + "\\Sound") || !FileSystem::CreateFolders(out + "\\Music")) {
        std::fprintf(stderr, "vltool gensound: cannot create the folders under %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    // Each effect is made, normalised to its mix level and written in turn. The first failure
    // stops the run, and files written earlier stay in place.
    for (const tEffect& effect : Effects()) {
        Mono sound = effect.make();
        Normalise(sound, MixLevel(effect.file));
        if (!EncodeAudio(EAudioFileFormat::Wav16, sound.data(), static_cast<int64_t>(sound.size()), 1, kRate,
                         0.0, bytes) ||
            !Write(out + "\\Sound\\" + effect.file, bytes))
            return 1;
    }
    for (int world = 1; world <= 5; ++world) {
        const struct {
            const char* name;
            std::vector<float> (*make)(int);
        } tracks[] = {{"action_world", ActionTrack}, {"pad_world", PadTrack}};
        for (const auto& track : tracks) {
            // Music is not normalised here; CLoop::Interleave has already limited its level.
            const std::vector<float> music = track.make(world);
            const std::string name = track.name + std::to_string(world) + ".ogg";
            // music.size()/2 is the frame count, since samples alternate left and right.
            if (!EncodeAudio(EAudioFileFormat::OggVorbis, music.data(),
                             static_cast<int64_t>(music.size() / 2), 2, kRate, 0.25, bytes) ||
                !Write(out + "\\Music\\" + name, bytes))
                return 1;
        }
    }
    return 0;
}
