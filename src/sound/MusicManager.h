#pragma once

// The game's audio: the table of named sound effects from "\Sound\AllSounds.xml" (samples
// loaded on first use), and the background music, streamed from "\Music\" and switched by the
// MusicStart / MusicStop messages at once, through silence or by cross-fading. Volumes come from
// the global options; everything is silent while muted or while the window is inactive.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "platform/Audio.h"
#include "sound/SoundSample.h"

enum class eMusicSwitch { Instant = 0, ThroughSilence = 1, CrossFade = 2 };

// One music slot: 0 is the music playing now, 1 the music that comes next during a switch.
struct tMusicSlot {
    Audio::Handle stream = 0;
    float fVolume = 100.0f;
    float fTargetVolume = 100.0f;
    float fStep = 0.0f; // volume change per tick
    bool bFreeWhenDone = false;
    bool bWaitForSilence = false;
};

class CMusicManager : public tmSingleton<CMusicManager> {
public:
    // Volume change per tick of a fade: 100 to 0 in 67 ticks.
    static constexpr float kFadeStep = 1.5f;
    // Playing instances a sample allows at once.
    static constexpr int kSamplePlaybacks = 10;

    // Reads the sound table; the output is opened by InitAudio.
    CMusicManager();
    // Frees both music streams, closes the output (freeing every sample and channel), drops the
    // table.
    ~CMusicManager();
    CMusicManager(const CMusicManager&) = delete;
    CMusicManager& operator=(const CMusicManager&) = delete;

    // Start-up: opens `output` (the default device falls back to the no-sound output), starts it
    // and applies the music volume to music already set up.
    void InitAudio(Audio::EOutput output = Audio::EOutput::Device);

    // The sample of the table entry named `name` (case ignored), loaded on first use; nullptr
    // when there is no such entry or it cannot be loaded (tried again next time).
    [[nodiscard]] CSoundSample* GetSoundByName(std::string_view name);
    // Plays that sample; an empty channel if there is none.
    CSoundChannel PlaySoundByName(std::string_view name);
    // Plays each named sound once, in order; missing ones are skipped.
    void PlaySoundList(const std::vector<std::string>& names);

    // Switches to the music file `fileName` (under "\Music\", loose file first, then the group
    // file). A file that cannot be opened leaves the music as it is.
    void StartMusic(std::string_view fileName, eMusicSwitch kind);
    // Frees both streams at once, no fade-out.
    void StopMusic();
    // Sets the current music to the effective music volume at once; a fade continues from there.
    void ApplyMusicVolume();
    // Per game tick: music fades, then the MusicStart / MusicStop messages of the tick.
    void SoundTick();

    // Effective volumes 0..100: 0 while muted or inactive.
    [[nodiscard]] static int GetSoundVolume();
    [[nodiscard]] static int GetMusicVolume();

    [[nodiscard]] const tMusicSlot& GetMusicSlot(int index) const { return m_slots[index & 1]; }
    [[nodiscard]] size_t GetSoundCount() const noexcept { return m_sounds.size(); }

private:
    struct tSoundEntry {
        std::string name;
        std::string fileName;
        std::unique_ptr<CSoundSample> sample; // none until first use
        bool failureLogged = false;           // a sample missing on every play is logged once
    };

    void LoadSoundTable();
    [[nodiscard]] static std::unique_ptr<CSoundSample> LoadSample(const std::string& fileName,
                                                                  bool logFailure);
    [[nodiscard]] static Audio::Handle OpenMusicStream(std::string_view fileName);
    // One fade step of a slot; frees its stream when a fade-out that frees is done.
    void FadeStep(tMusicSlot& slot);
    void HandleMusicStart(std::string_view arguments);
    static void FreeSlot(tMusicSlot& slot);

    std::vector<tSoundEntry> m_sounds;
    tMusicSlot m_slots[2];
};

// The sound system; created on first use.
[[nodiscard]] inline CMusicManager& GetMusicManager() {
    return CMusicManager::GetInstance();
}
