// Video clips under hostile input, through the game's player: a clip that opens must play to
// its end within a bounded number of ticks without reading past its data, and every picture
// it shows must be exactly as large as the clip says. Its sound goes through the manual mixer.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Audio.h"
#include "platform/VideoPlayer.h"

namespace {

constexpr double kTick = 1.0 / 30.0;
constexpr int kTickFrames = Audio::kOutputRate / 30;
// A damaged clip may claim hours; ten seconds of ticks show whether it keeps decoding sanely.
constexpr int kMaxTicks = 300;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool output = Audio::Init(Audio::EOutput::Manual) && Audio::Start();
    static std::vector<float> mixed(static_cast<size_t>(kTickFrames) * 2);
    CVideoPlayer player;
    if (!player.OpenMemory(std::vector<uint8_t>(data, data + size))) {
        if (player.IsOpen() || *player.GetFailedStep() == '\0')
            std::abort();
        return 0;
    }
    if (!player.HasVideo() && !player.HasAudio())
        std::abort();
    int64_t framesShown = player.GetFramesShown();
    double pictureTime = player.GetPictureTime();
    for (int tick = 0; tick < kMaxTicks && !player.IsFinished(); ++tick) {
        player.Advance(kTick);
        if (output)
            Audio::Mix(mixed.data(), kTickFrames);
        if (player.HasVideo() &&
            player.GetPicture().size() != static_cast<size_t>(player.GetWidth()) * player.GetHeight() * 4)
            std::abort();
        // Pictures only move forwards, and never ahead of the clock.
        if (player.GetFramesShown() < framesShown || player.GetPictureTime() < pictureTime ||
            player.GetPictureTime() > player.GetClock() + 1e-6)
            std::abort();
        framesShown = player.GetFramesShown();
        pictureTime = player.GetPictureTime();
    }
    player.Close();
    return 0;
}
