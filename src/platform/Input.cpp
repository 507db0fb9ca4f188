/*
 * Translates between SDL scancodes and the game's PC scan codes through one fixed table, names
 * keys, buttons and axes for back ends without system names, converts UTF-8 names to the 8-bit
 * code page, scales raw joystick axes, and reads and writes the little-endian fields of the device
 * state records. CScriptedInputBackend keeps one record per device kind and copies it out on each
 * successful Read. Its setters write straight into those records, so a value stays until it is set
 * again or ClearAll runs. CPressLatch sits between event delivery and a read: Press marks a byte
 * offset, and Apply writes 0x80 at each marked offset of the record just read and drops the mark.
 */
#include "platform/Input.h"

#include <cstdio>
#include <cstring>

#include <SDL_scancode.h>

namespace {

// One row of the key table: the SDL scancode, the game's scan code and the fallback English name.
struct tKeyEntry {
    SDL_Scancode sdl;
    int scanCode;
    const char* name;
};

// SDL scancodes (USB usage ids) to the PC keyboard scan codes the game stores, with the names
// shown when the system offers none. Each scan code appears once.
constexpr tKeyEntry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1, "Esc"},
    {SDL_SCANCODE_1, 2, "1"},
    {SDL_SCANCODE_2, 3, "2"},
    {SDL_SCANCODE_3, 4, "3"},
    {SDL_SCANCODE_4, 5, "4"},
    {SDL_SCANCODE_5, 6, "5"},
    {SDL_SCANCODE_6, 7, "6"},
    {SDL_SCANCODE_7, 8, "7"},
    {SDL_SCANCODE_8, 9, "8"},
    {SDL_SCANCODE_9, 10, "9"},
    {SDL_SCANCODE_0, 11, "0"},
    {SDL_SCANCODE_MINUS, 12, "-"},
    {SDL_SCANCODE_EQUALS, 13, "="},
    {SDL_SCANCODE_BACKSPACE, 14, "Backspace"},
    {SDL_SCANCODE_TAB, 15, "Tab"},
    {SDL_SCANCODE_Q, 16, "Q"},
    {SDL_SCANCODE_W, 17, "W"},
    {SDL_SCANCODE_E, 18, "E"},
    {SDL_SCANCODE_R, 19, "R"},
    {SDL_SCANCODE_T, 20, "T"},
    {SDL_SCANCODE_Y, 21, "Y"},
    {SDL_SCANCODE_U, 22, "U"},
    {SDL_SCANCODE_I, 23, "I"},
    {SDL_SCANCODE_O, 24, "O"},
    {SDL_SCANCODE_P, 25, "P"},
    {SDL_SCANCODE_LEFTBRACKET, 26, "["},
    {SDL_SCANCODE_RIGHTBRACKET, 27, "]"},
    {SDL_SCANCODE_RETURN, 28, "Enter"},
    {SDL_SCANCODE_LCTRL, 29, "Left Ctrl"},
    {SDL_SCANCODE_A, 30, "A"},
    {SDL_SCANCODE_S, 31, "S"},
    {SDL_SCANCODE_D, 32, "D"},
    {SDL_SCANCODE_F, 33, "F"},
    {SDL_SCANCODE_G, 34, "G"},
    {SDL_SCANCODE_H, 35, "H"},
    {SDL_SCANCODE_J, 36, "J"},
    {SDL_SCANCODE_K, 37, "K"},
    {SDL_SCANCODE_L, 38, "L"},
    {SDL_SCANCODE_SEMICOLON, 39, ";"},
    {SDL_SCANCODE_APOSTROPHE, 40, "'"},
    {SDL_SCANCODE_GRAVE, 41, "`"},
    {SDL_SCANCODE_LSHIFT, 42, "Left Shift"},
    {SDL_SCANCODE_BACKSLASH, 43, "\\"},
    {SDL_SCANCODE_Z, 44, "Z"},
    {SDL_SCANCODE_X, 45, "X"},
    {SDL_SCANCODE_C, 46, "C"},
    {SDL_SCANCODE_V, 47, "V"},
    {SDL_SCANCODE_B, 48, "B"},
    {SDL_SCANCODE_N, 49, "N"},
    {SDL_SCANCODE_M, 50, "M"},
    {SDL_SCANCODE_COMMA, 51, ","},
    {SDL_SCANCODE_PERIOD, 52, "."},
    {SDL_SCANCODE_SLASH, 53, "/"},
    {SDL_SCANCODE_RSHIFT, 54, "Right Shift"},
    {SDL_SCANCODE_KP_MULTIPLY, 55, "Num *"},
    {SDL_SCANCODE_LALT, 56, "Left Alt"},
    {SDL_SCANCODE_SPACE, 57, "Space"},
    {SDL_SCANCODE_CAPSLOCK, 58, "Caps Lock"},
    {SDL_SCANCODE_F1, 59, "F1"},
    {SDL_SCANCODE_F2, 60, "F2"},
    {SDL_SCANCODE_F3, 61, "F3"},
    {SDL_SCANCODE_F4, 62, "F4"},
    {SDL_SCANCODE_F5, 63, "F5"},
    {SDL_SCANCODE_F6, 64, "F6"},
    {SDL_SCANCODE_F7, 65, "F7"},
    {SDL_SCANCODE_F8, 66, "F8"},
    {SDL_SCANCODE_F9, 67, "F9"},
    {SDL_SCANCODE_F10, 68, "F10"},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69, "Num Lock"},
    {SDL_SCANCODE_SCROLLLOCK, 70, "Scroll Lock"},
    {SDL_SCANCODE_KP_7, 71, "Num 7"},
    {SDL_SCANCODE_KP_8, 72, "Num 8"},
    {SDL_SCANCODE_KP_9, 73, "Num 9"},
    {SDL_SCANCODE_KP_MINUS, 74, "Num -"},
    {SDL_SCANCODE_KP_4, 75, "Num 4"},
    {SDL_SCANCODE_KP_5, 76, "Num 5"},
    {SDL_SCANCODE_KP_6, 77, "Num 6"},
    {SDL_SCANCODE_KP_PLUS, 78, "Num +"},
    {SDL_SCANCODE_KP_1, 79, "Num 1"},
    {SDL_SCANCODE_KP_2, 80, "Num 2"},
    {SDL_SCANCODE_KP_3, 81, "Num 3"},
    {SDL_SCANCODE_KP_0, 82, "Num 0"},
    {SDL_SCANCODE_KP_PERIOD, 83, "Num ."},
    {SDL_SCANCODE_NONUSBACKSLASH, 86, "< >"},
    {SDL_SCANCODE_F11, 87, "F11"},
    {SDL_SCANCODE_F12, 88, "F12"},
    {SDL_SCANCODE_F13, 100, "F13"},
    {SDL_SCANCODE_F14, 101, "F14"},
    {SDL_SCANCODE_F15, 102, "F15"},
    {SDL_SCANCODE_INTERNATIONAL2, 112, "Kana"},
    {SDL_SCANCODE_INTERNATIONAL4, 121, "Convert"},
    {SDL_SCANCODE_INTERNATIONAL5, 123, "No Convert"},
    {SDL_SCANCODE_INTERNATIONAL3, 125, "Yen"},
    {SDL_SCANCODE_KP_EQUALS, 141, "Num ="},
    {SDL_SCANCODE_AUDIOPREV, 144, "Previous Track"},
    {SDL_SCANCODE_AUDIONEXT, 153, "Next Track"},
    {SDL_SCANCODE_KP_ENTER, 156, "Num Enter"},
    {SDL_SCANCODE_RCTRL, 157, "Right Ctrl"},
    {SDL_SCANCODE_MUTE, 160, "Mute"},
    {SDL_SCANCODE_CALCULATOR, 161, "Calculator"},
    {SDL_SCANCODE_AUDIOPLAY, 162, "Play"},
    {SDL_SCANCODE_AUDIOSTOP, 164, "Media Stop"},
    {SDL_SCANCODE_VOLUMEDOWN, 174, "Volume Down"},
    {SDL_SCANCODE_VOLUMEUP, 176, "Volume Up"},
    {SDL_SCANCODE_AC_HOME, 178, "Web Home"},
    {SDL_SCANCODE_KP_COMMA, 179, "Num ,"},
    {SDL_SCANCODE_KP_DIVIDE, 181, "Num /"},
    {SDL_SCANCODE_PRINTSCREEN, 183, "Print Screen"},
    {SDL_SCANCODE_RALT, 184, "Right Alt"},
    {SDL_SCANCODE_PAUSE, 197, "Pause"},
    {SDL_SCANCODE_HOME, 199, "Home"},
    {SDL_SCANCODE_UP, 200, "Up"},
    {SDL_SCANCODE_PAGEUP, 201, "Page Up"},
    {SDL_SCANCODE_LEFT, 203, "Left"},
    {SDL_SCANCODE_RIGHT, 205, "Right"},
    {SDL_SCANCODE_END, 207, "End"},
    {SDL_SCANCODE_DOWN, 208, "Down"},
    {SDL_SCANCODE_PAGEDOWN, 209, "Page Down"},
    {SDL_SCANCODE_INSERT, 210, "Insert"},
    {SDL_SCANCODE_DELETE, 211, "Delete"},
    {SDL_SCANCODE_LGUI, 219, "Left Windows"},
    {SDL_SCANCODE_RGUI, 220, "Right Windows"},
    {SDL_SCANCODE_APPLICATION, 221, "Application"},
    {SDL_SCANCODE_POWER, 222, "Power"},
    {SDL_SCANCODE_SLEEP, 223, "Sleep"},
    {SDL_SCANCODE_AC_SEARCH, 229, "Web Search"},
    {SDL_SCANCODE_AC_BOOKMARKS, 230, "Web Favorites"},
    {SDL_SCANCODE_AC_REFRESH, 231, "Web Refresh"},
    {SDL_SCANCODE_AC_STOP, 232, "Web Stop"},
    {SDL_SCANCODE_AC_FORWARD, 233, "Web Forward"},
    {SDL_SCANCODE_AC_BACK, 234, "Web Back"},
    {SDL_SCANCODE_COMPUTER, 235, "My Computer"},
    {SDL_SCANCODE_MAIL, 236, "Mail"},
    {SDL_SCANCODE_MEDIASELECT, 237, "Media Select"},
};

// Indexed by axis offset / 4, in the order the axes sit in the joystick record.
const char* const kJoystickAxisNames[kJoystickAxisCount] = {
    "X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation", "Slider", "Slider 2"};

} // namespace

// Linear scan in which the first row with that SDL scancode wins. 0 is no row's scan code, so a 0
// result can only mean the key is unknown.
int ScanCodeFromSdlScancode(int sdlScancode) noexcept {
    for (const tKeyEntry& key : kKeys)
        if (key.sdl == sdlScancode)
            return key.scanCode;
    return 0;
}

// Reverse of the lookup above. The result is 0 (SDL_SCANCODE_UNKNOWN) when no row carries the scan
// code, e.g. 84 or 85, which the table skips.
int SdlScancodeFromScanCode(int scanCode) noexcept {
    for (const tKeyEntry& key : kKeys)
        if (key.scanCode == scanCode)
            return key.sdl;
    return 0;
}

int GetKeyTableSize() noexcept {
    return static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
}

// No range check: `index` must be in 0..GetKeyTableSize()-1.
void GetKeyTableEntry(int index, int& sdlScancode, int& scanCode) noexcept {
    sdlScancode = kKeys[index].sdl;
    scanCode = kKeys[index].scanCode;
}

// The table name comes first; any other code, e.g. 84, comes out as "Key 84". 24 bytes hold "Key "
// plus any int with its sign.
std::string GetScanCodeName(int scanCode) {
    for (const tKeyEntry& key : kKeys)
        if (key.scanCode == scanCode)
            return key.name;
    char text[24];
    std::snprintf(text, sizeof text, "Key %d", scanCode);
    return text;
}

// Keyboard offsets are scan codes, so every offset 0..255 gets a name (falling back to "Key %d"),
// and only offsets outside that range are empty. Mouse offsets 12..19 are "Button 1".."Button 8"
// and 0, 4, 8 are the axes. Joystick offsets 48..175 are buttons, and 0, 4, ..., 28 pick
// kJoystickAxisNames[offset / 4], e.g. 20 gives "Z Rotation". The hat fields 32..47 and unaligned
// offsets get an empty name.
std::string GetDefaultObjectName(eInputDeviceKind kind, int offset) {
    char text[24];
    switch (kind) {
    case eInputDeviceKind::Keyboard:
        return (offset >= 0 && offset < kKeyboardStateSize) ? GetScanCodeName(offset) : std::string();
    case eInputDeviceKind::Mouse:
        if (offset >= kMouseButtonOffset && offset < kMouseButtonOffset + kMouseButtonCount) {
            std::snprintf(text, sizeof text, "Button %d", offset - kMouseButtonOffset + 1);
            return text;
        }
        if (offset == kAxisX)
            return "X Axis";
        if (offset == kAxisY)
            return "Y Axis";
        if (offset == kAxisZ)
            return "Wheel";
        return {};
    case eInputDeviceKind::Joystick:
        if (offset >= kJoystickButtonOffset && offset < kJoystickButtonOffset + kJoystickButtonCount) {
            std::snprintf(text, sizeof text, "Button %d", offset - kJoystickButtonOffset + 1);
            return text;
        }
        if (offset >= 0 && offset < kJoystickAxisCount * 4 && offset % 4 == 0)
            return kJoystickAxisNames[offset / 4];
        return {};
    }
    // Reached only for a kind value outside the enum.
    return {};
}

std::string Utf8ToCodePage(const char* utf8) {
    std::string out;
    if (!utf8)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned char lead = *p++;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            continue;
        }
        // A lead byte 110xxxxx starts a 2-byte sequence, 1110xxxx a 3-byte one and 11110xxx a
        // 4-byte one. Anything else (a stray continuation byte, or 0xF8 and above) gets extra -1
        // and becomes '?'.
        int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // The lead's payload bits; for extra -1 this value is never used because valid is false.
        uint32_t cp = extra == 1 ? (lead & 0x1Fu) : extra == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
        bool valid = extra > 0;
        for (int i = 0; valid && i < extra; ++i) {
            // A missing continuation byte ends the sequence without consuming that byte, so it is
            // read again as the next lead. The string's terminating 0 also stops here.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (*p++ & 0x3Fu);
        }
        // Code points up to 0xFF have the same value in ISO 8859-1: "é" as C3 A9 gives (0x03 << 6)
        // | 0x29 = 0xE9. Larger ones, such as a 3-byte U+20AC, become a single '?'.
        out += (valid && cp <= 0xFF) ? static_cast<char>(cp) : '?';
    }
    return out;
}

int ScaleJoystickAxis(int raw) noexcept {
    // 64-bit so that neither negating INT_MIN nor the multiplication by 10000 can overflow.
    const int64_t magnitude = raw < 0 ? -static_cast<int64_t>(raw) : raw;
    // Position as ten-thousandths of the half range.
    int64_t fraction = magnitude * 10000 / 32767;
    // Raw values beyond the nominal range would exceed 10000; the clamp keeps them at full scale.
    if (fraction > 10000)
        fraction = 10000;
    // The dead zone is inclusive: raw 4900 gives fraction 1495 and reads 0.
    if (fraction <= kJoystickDeadZone)
        return 0;
    int value = kJoystickAxisLimit;
    // Linear from the dead-zone edge (0) to saturation (100), rounded to nearest by adding span /
    // 2. For raw 16384 the fraction is 5000, then (3500 * 100 + 3250) / 6500 = 54. At a fraction
    // of 8000 and above, the limit of 100 stays.
    if (fraction < kJoystickSaturation) {
        const int64_t span = kJoystickSaturation - kJoystickDeadZone;
        value = static_cast<int>(((fraction - kJoystickDeadZone) * kJoystickAxisLimit + span / 2) / span);
    }
    // The sign is restored after scaling, so the curve is symmetric: -16384 reads -54.
    return raw < 0 ? -value : value;
}

int32_t ReadRecordInt(const uint8_t* record, size_t size, int offset) noexcept {
    // The sum is done in size_t so an offset near INT_MAX cannot wrap. A field that would end past
    // `size` reads 0, e.g. offset 17 in a 20-byte mouse record.
    if (offset < 0 || static_cast<size_t>(offset) + 4 > size)
        return 0;
    const uint8_t* p = record + offset;
    // Byte 0 is the lowest: FF FF FF FF gives -1, the centred hat value.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void WriteRecordInt(uint8_t* record, size_t size, int offset, int32_t value) noexcept {
    // Same bounds rule as ReadRecordInt; an out-of-range write is dropped without notice.
    if (offset < 0 || static_cast<size_t>(offset) + 4 > size)
        return;
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

size_t GetStateSize(eInputDeviceKind kind) noexcept {
    switch (kind) {
    case eInputDeviceKind::Keyboard:
        return kKeyboardStateSize;
    case eInputDeviceKind::Mouse:
        return kMouseStateSize;
    case eInputDeviceKind::Joystick:
        return kJoystickStateSize;
    }
    return 0;
}

// Calling ClearAll here puts the hats at centre from the start; the tSlot initializers alone would
// leave them at 0, which is a direction rather than centred.
CScriptedInputBackend::CScriptedInputBackend() {
    ClearAll();
}

// Open succeeds exactly when SetPresent left the kind present; opening again just repeats the
// check.
bool CScriptedInputBackend::Open(eInputDeviceKind kind) {
    tSlot& slot = Slot(kind);
    slot.open = slot.present;
    return slot.open;
}

void CScriptedInputBackend::Close(eInputDeviceKind kind) {
    Slot(kind).open = false;
}

// Open and readable must both hold, and on failure nothing is copied. Only GetStateSize(kind)
// bytes are copied, so `record` must be at least that long.
bool CScriptedInputBackend::Read(eInputDeviceKind kind, uint8_t* record) {
    const tSlot& slot = Slot(kind);
    if (!slot.open || !slot.readable)
        return false;
    std::memcpy(record, slot.record.data(), GetStateSize(kind));
    return true;
}

// Only counted, so tests can check that a failed read is followed by Acquire.
void CScriptedInputBackend::Acquire(eInputDeviceKind kind) {
    ++Slot(kind).acquireCount;
}

std::string CScriptedInputBackend::GetObjectName(eInputDeviceKind kind, int offset) const {
    return GetDefaultObjectName(kind, offset);
}

// The pointer is copied even when invalid; the return value says whether to use it.
bool CScriptedInputBackend::GetPointer(tPointerState& pointer) const {
    pointer = m_pointer;
    return m_pointerValid;
}

// Resets only the records: present, readable, open, acquire counts, Left Alt and the pointer keep
// their values.
void CScriptedInputBackend::ClearAll() {
    for (tSlot& slot : m_slots)
        slot.record.fill(0);
    // Hats read centred, as a real joystick at rest does.
    uint8_t* joystick = GetRecord(eInputDeviceKind::Joystick);
    // Hats at offsets 32, 36, 40 and 44 get -1, stored as FF FF FF FF.
    for (int i = 0; i < kJoystickPovCount; ++i)
        WriteRecordInt(joystick, kJoystickStateSize, kJoystickPovOffset + 4 * i, -1);
}

// 0x80 marks a key down; scan codes outside 0..255 are ignored.
void CScriptedInputBackend::SetKey(int scanCode, bool down) {
    if (scanCode >= 0 && scanCode < kKeyboardStateSize)
        GetRecord(eInputDeviceKind::Keyboard)[scanCode] = down ? 0x80 : 0;
}

// Values are stored as given and a read does not clear them, so the same motion is reported on
// every read until it is set again.
void CScriptedInputBackend::SetMouseMotion(int dx, int dy, int wheel) {
    uint8_t* mouse = GetRecord(eInputDeviceKind::Mouse);
    WriteRecordInt(mouse, kMouseStateSize, kAxisX, dx);
    WriteRecordInt(mouse, kMouseStateSize, kAxisY, dy);
    WriteRecordInt(mouse, kMouseStateSize, kAxisZ, wheel);
}

// `index` counts from 0, so index 0 is byte 12, the object named "Button 1".
void CScriptedInputBackend::SetMouseButton(int index, bool down) {
    if (index >= 0 && index < kMouseButtonCount)
        GetRecord(eInputDeviceKind::Mouse)[kMouseButtonOffset + index] = down ? 0x80 : 0;
}

// `axisCode` is a byte offset (0..28 for the eight axes). The value is written without
// ScaleJoystickAxis, so it is taken in record units.
void CScriptedInputBackend::SetJoystickAxis(int axisCode, int value) {
    WriteRecordInt(GetRecord(eInputDeviceKind::Joystick), kJoystickStateSize, axisCode, value);
}

// Index 0 is byte 48; indexes outside 0..127 are ignored.
void CScriptedInputBackend::SetJoystickButton(int index, bool down) {
    if (index >= 0 && index < kJoystickButtonCount)
        GetRecord(eInputDeviceKind::Joystick)[kJoystickButtonOffset + index] = down ? 0x80 : 0;
}

// Relaxed ordering is enough because each flag stands alone and carries no other data.
void CPressLatch::Press(int offset) noexcept {
    if (offset >= 0 && static_cast<size_t>(offset) < m_pressed.size())
        m_pressed[static_cast<size_t>(offset)].store(true, std::memory_order_relaxed);
}

// exchange reads and clears in one step, so a Press arriving from the event thread during Apply is
// either reported now or kept for the next call, never lost. Bytes are only set, never cleared: a
// key already let go still reads down for this one read.
void CPressLatch::Apply(uint8_t* record, size_t size) noexcept {
    for (size_t i = 0; i < size && i < m_pressed.size(); ++i)
        if (m_pressed[i].exchange(false, std::memory_order_relaxed))
            record[i] = 0x80;
}

void CPressLatch::Clear() noexcept {
    for (std::atomic<bool>& pressed : m_pressed)
        pressed.store(false, std::memory_order_relaxed);
}
