/*
 * Builds a replay byte stream. After the "VLINPUT1" header comes one record per frame step, and
 * every public helper makes its steps through Frame, which also counts them. Calls chain, and the
 * stream grows in call order. Save writes the bytes as they stand.
 */
#include "support/KeyRecording.h"

#include <cstdint>
#include <fstream>

namespace {

// Writes the lowest `bytes` bytes of `value`, least significant first.
void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A key the menus do not use, pressed with each typed character.
constexpr int kTypingKey = 157;

} // namespace

KeyRecording& KeyRecording::Wait(int count) {
    for (int i = 0; i < count; ++i)
        Frame({}, "");
    return *this;
}

// Makes 1 + `after` steps in all: one pressed step, then `after` empty ones.
KeyRecording& KeyRecording::Tap(int scanCode, const std::string& typed, int after) {
    Frame({scanCode}, typed);
    return Wait(after);
}

KeyRecording& KeyRecording::Hold(int scanCode, int count) {
    for (int i = 0; i < count; ++i)
        Frame({scanCode}, "");
    return *this;
}

KeyRecording& KeyRecording::Type(const std::string& text) {
    // Each character takes two steps, so Type("ab") adds four.
    for (const char c : text)
        Tap(kTypingKey, std::string(1, c), 1);
    return *this;
}

KeyRecording& KeyRecording::Pad(int button, int after) {
    // A pad-only step leaves the key-down flag clear, because `keys` is empty.
    Frame({}, "", {button});
    return Wait(after);
}

// Makes 5 + `after` steps: four resting, one click, then `after` resting, with the pointer at (x,
// y) the whole time.
KeyRecording& KeyRecording::Click(int x, int y, int after) {
    for (int i = 0; i < 4; ++i)
        Frame({}, "", {}, false, x, y);
    Frame({}, "", {}, true, x, y);
    for (int i = 0; i < after; ++i)
        Frame({}, "", {}, false, x, y);
    return *this;
}

void KeyRecording::Save(const std::string& path) const {
    // The stream is a temporary, and a failed open or write is not reported.
    std::ofstream(path, std::ios::binary) << m_bytes;
}

// A frame is a flag byte, four u32 pointer values, the typed text with a u16 length, and three
// u16-counted lists: keys, mouse and pad. Each list entry is a u16 code followed by 0x80. Tap(28)
// with no text gives 28 bytes: 01, sixteen zeros, 00 00, 01 00, 1C 00 80, 00 00, 00 00.
void KeyRecording::Frame(const std::vector<int>& keys, const std::string& typed, const std::vector<int>& pads,
                         bool click, int x, int y) {
    ++m_frames;
    // The key-down message; the pointer over the window when it is given.
    m_bytes.push_back(static_cast<char>((keys.empty() ? 0 : 1) | (x >= 0 ? 4 : 0)));
    for (const int value : {x >= 0 ? x : 0, y >= 0 ? y : 0, x >= 0 ? 640 : 0, x >= 0 ? 480 : 0})
        Put(m_bytes, static_cast<uint32_t>(value), 4);
    Put(m_bytes, static_cast<uint32_t>(typed.size()), 2);
    m_bytes += typed;
    Put(m_bytes, static_cast<uint32_t>(keys.size()), 2);
    for (const int key : keys) {
        Put(m_bytes, static_cast<uint32_t>(key), 2);
        Put(m_bytes, 0x80, 1);
    }
    Put(m_bytes, click ? 1 : 0, 2); // mouse: button 1 at offset 12
    if (click) {
        Put(m_bytes, 12, 2);
        Put(m_bytes, 0x80, 1);
    }
    Put(m_bytes, static_cast<uint32_t>(pads.size()), 2); // joystick: buttons from offset 48
    for (const int button : pads) {
        // Pad buttons are stored from code 48: button 2 is written as 50.
        Put(m_bytes, static_cast<uint32_t>(48 + button), 2);
        Put(m_bytes, 0x80, 1);
    }
}
