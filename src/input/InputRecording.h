#pragma once

// Recording and replaying the input of a run ("--record FILE" / "--replay FILE"). Every frame
// step's input is written: the three device records as read, the typed characters and the
// key-down flag from the window, left Alt and the system pointer. Replaying feeds the frames
// back through a scripted back end one per frame step, so a run started with the same content
// and options (and --fixed-step, one tick per frame step) takes the same path and writes the
// same debug log. Frames past the end of a recording read as no input.
//
// File: "VLINPUT1", then one record per frame step: flags (1 key-down flag, 2 left Alt,
// 4 pointer valid), the pointer (x, y, client width, client height: signed 32-bit), the typed
// text (16-bit length, bytes), then for keyboard, mouse and joystick the non-zero bytes of the
// record (16-bit count, then 16-bit offset and byte value each). Little-endian.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/InputFrameSource.h"

class CInputDeviceManager;

class CInputRecorder {
public:
    // Null (and an error line in the log) when the file cannot be created.
    [[nodiscard]] static std::unique_ptr<CInputRecorder> Create(const std::string& path);
    ~CInputRecorder();
    CInputRecorder(const CInputRecorder&) = delete;
    CInputRecorder& operator=(const CInputRecorder&) = delete;

    // Appends the frame the manager has just read; flushed at once, so a run that dies still
    // leaves every frame it played.
    void WriteFrame(const CInputDeviceManager& manager);

private:
    explicit CInputRecorder(FILE* file) : m_file(file) {}

    FILE* m_file;
};

class CInputReplayer final : public CInputFrameSource {
public:
    // Null (and an error line in the log) when the file cannot be read or is no recording.
    [[nodiscard]] static std::unique_ptr<CInputReplayer> Load(const std::string& path);

    [[nodiscard]] int GetFramesFed() const noexcept { return m_framesFed; }

protected:
    // The next recorded frame. A damaged frame ends the replay with an error line; later
    // frames read as no input.
    void FillFrame(CInputDeviceManager& manager) override;

private:
    CInputReplayer(std::vector<uint8_t> data, std::string path);
    [[nodiscard]] bool DecodeFrame(CInputDeviceManager& manager);

    std::vector<uint8_t> m_data;
    std::string m_path;
    size_t m_cursor;
    int m_framesFed = 0;
    bool m_bFailed = false;
};

// What InitApplication calls to start the input device manager: the frames of `driver` when
// one is given, else of `replayPath` when that is not empty (a replay that cannot be read runs
// with no input), else the SDL back end; the frames are recorded to `recordPath` when that is
// not empty, driven ones too. Returns the manager's Init result.
int StartInputDevices(const std::string& recordPath, const std::string& replayPath,
                      std::unique_ptr<CInputFrameSource> driver = nullptr);
