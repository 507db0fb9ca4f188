#pragma once

// The start-up picture sequences: each picture fades in from black, holds and fades out, any
// input skips ahead, and when the list is done a scene starts. The external intro shows image
// files listed in an INI file on its own model; the intro shows entity files.

#include <string>
#include <vector>

#include "frontend/FrontendElement.h"

// Timing of one picture, in ticks: blank (b), fade (f) and hold (s).
struct tPictureTiming {
    int blank = 0;
    int fade = 10;
    int hold = 30;

    // Brightness 0..255 at tick t of the picture.
    [[nodiscard]] int Brightness(int t) const;
    // The tick an input moves t to: the end from the blank, the mirror point from the fade-in,
    // the fade-out's start from the hold; unchanged while fading out.
    [[nodiscard]] int Skip(int t, bool videoPlaying) const;
    [[nodiscard]] int End() const { return 2 * fade + hold + blank; }
};

class CAIPictureSequenceDialog : public CAIDialog {
public:
    explicit CAIPictureSequenceDialog(const enXml& node);

    void Tick() override;
    [[nodiscard]] int GetTickCounter() const noexcept { return tickCounter; }
    [[nodiscard]] int GetBrightness() const noexcept { return brightness; }

protected:
    // Ready to show pictures at all.
    [[nodiscard]] virtual bool CanShow() const { return true; }
    // Whether the picture in place is over at tick t.
    [[nodiscard]] virtual bool IsOver(int t) const = 0;
    // Loads the next picture that loads, from `index` on; false when none is left.
    virtual bool LoadNext() = 0;
    virtual void DropPicture() {}
    virtual void ApplyBrightness(int brightness) = 0;
    // Posts what starts the next scene.
    virtual void PostEnd() = 0;

    tPictureTiming timing;
    std::string sSceneToStart = "StartUp.xml";
    size_t index = 0;

private:
    void Finish();

    bool bNeedLoad = true;
    bool bFinished = false;
    int tickCounter = 0;
    int brightness = 0;
};

class CAIExternalIntroDialog : public CAIPictureSequenceDialog {
public:
    explicit CAIExternalIntroDialog(const enXml& node);

    [[nodiscard]] const std::vector<std::string>& GetImages() const noexcept { return images; }

protected:
    [[nodiscard]] bool CanShow() const override;
    [[nodiscard]] bool IsOver(int t) const override { return t > timing.End(); }
    bool LoadNext() override;
    void ApplyBrightness(int brightness) override;
    void PostEnd() override;

private:
    std::vector<std::string> images;
};

class CAIIntroDialog : public CAIPictureSequenceDialog {
public:
    explicit CAIIntroDialog(const enXml& node);

    [[nodiscard]] CEntity* GetScreen() const noexcept { return screen; }

protected:
    [[nodiscard]] bool IsOver(int t) const override { return t >= timing.End(); }
    bool LoadNext() override;
    void DropPicture() override;
    void ApplyBrightness(int brightness) override;
    void PostEnd() override;

private:
    std::vector<std::string> screens;
    CEntity* screen = nullptr;
};

// The main menu: its buttons' messages do the work; only Escape is its own.
class CAIMainDialog final : public CAIDialog {
public:
    explicit CAIMainDialog(const enXml& node) : CAIDialog(node) {}
};
