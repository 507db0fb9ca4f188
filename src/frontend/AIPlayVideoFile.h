#pragma once

// Intro and story clips placed in a scene. The behaviour plays its clip from construction until
// the clip ends, is skipped or the entity goes; while it plays, the application's video-playing
// flag is set, so the game keeps ticking but draws the clip's picture (letterboxed over black)
// in place of its own frame. When the clip ends the flag clears and the scene goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "entities/AI.h"

class CVideoPlayer;
class RenderDevice;
class Texture;

class CAIPlayVideoFile final : public C_AI {
public:
    // "sFileName": the clip, resolved against the file that carries the behaviour (empty: nothing
    // plays, and the flag stays set until the behaviour is destroyed). "bSkippable": a key or a
    // click ends the clip (intro clips). "sSceneToStart": the scene loaded once the clip has
    // ended, been skipped or failed to start (not when the entity goes first), so a clip can lead
    // into what follows it.
    explicit CAIPlayVideoFile(const enXml& node);
    ~CAIPlayVideoFile() override;

    void Tick() override;

    // The application's video-playing flag lives above this floor: the application installs
    // its setter (tests install their own). Without one, the flag goes nowhere.
    static void SetVideoPlayingHandler(std::function<void(bool)> handler);
    // The clip whose picture the application draws while a video plays; nullptr when none.
    [[nodiscard]] static CAIPlayVideoFile* GetShowing() noexcept;

    // Between BeginScene and EndScene: clears to black and draws the newest picture, as large
    // as the back buffer allows with its proportions kept. A clip without pictures stays black.
    void DrawPicture(RenderDevice& device);

    [[nodiscard]] bool IsPlaying() const noexcept;
    [[nodiscard]] bool IsAudioOnly() const noexcept { return bAudioOnly; }
    [[nodiscard]] const std::string& GetFilePath() const noexcept { return sFilePath; }
    [[nodiscard]] const CVideoPlayer* GetPlayer() const noexcept { return m_player.get(); }

private:
    void StartPlayback();
    // The clip is over: stops it and starts the next scene, if one is named.
    void Finish();
    // Stops the clip and releases what was obtained, clears the path and the flag; does
    // nothing once nothing plays.
    void StopAndRelease();
    void UploadPicture(RenderDevice& device);

    std::string sFilePath;
    std::string sSceneToStart;
    bool bSkippable = false;
    bool bAudioOnly = false;
    bool bHoldsFlag = false; // this clip set the application's flag and has not cleared it
    std::unique_ptr<CVideoPlayer> m_player;
    std::unique_ptr<Texture> m_texture;
    RenderDevice* m_textureDevice = nullptr;
    int64_t m_uploadedFrames = -1;
};
