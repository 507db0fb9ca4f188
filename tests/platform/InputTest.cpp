/*
 * Checks the input layer's key table between SDL scancodes and the game's scan codes, the names
 * given to keys and device objects, UTF-8 conversion, joystick axis scaling, the little-endian
 * fields of state records, the scripted and SDL backends, and the press latch. The key-table tests
 * walk every table entry or every scan code, so a table change that breaks the round trip or a
 * name fails here. Backend and latch tests read into records of kMaxStateSize bytes, where a
 * pressed key or button shows as 0x80 at its offset.
 */
#include "platform/Input.h"

#include <algorithm>
#include <iterator>
#include <set>

#include <SDL_scancode.h>
#include <gtest/gtest.h>

TEST(InputKeyTable, NoScanCodeOrSdlScancodeAppearsTwice) {
    std::set<int> scanCodes, sdlCodes;
    // Every entry must map both ways and be unique on both sides, so the two conversion functions
    // are inverses over the table.
    for (int i = 0; i < GetKeyTableSize(); ++i) {
        int sdl = 0, scan = 0;
        GetKeyTableEntry(i, sdl, scan);
        EXPECT_TRUE(scanCodes.insert(scan).second) << "scan code " << scan;
        EXPECT_TRUE(sdlCodes.insert(sdl).second) << "SDL scancode " << sdl;
        EXPECT_GT(scan, 0);
        // Scan codes index the keyboard record, so each must lie in 1 .. kKeyboardStateSize - 1; 0
        // is left for an unknown key.
        EXPECT_LT(scan, kKeyboardStateSize);
        EXPECT_EQ(SdlScancodeFromScanCode(scan), sdl);
        EXPECT_EQ(ScanCodeFromSdlScancode(sdl), scan);
    }
}

TEST(InputKeyTable, KeysTheGameNamesHaveTheirCodes) {
    const struct {
        SDL_Scancode sdl;
        int scan;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_TAB, 15},       {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},   {SDL_SCANCODE_LSHIFT, 42},    {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_Z, 44},       {SDL_SCANCODE_X, 45},         {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_SPACE, 57},   {SDL_SCANCODE_F11, 87},       {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_PAUSE, 197},  {SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},  {SDL_SCANCODE_DOWN, 208},     {SDL_SCANCODE_KP_4, 75},
        {SDL_SCANCODE_KP_6, 77},    {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_MINUS, 74},  {SDL_SCANCODE_KP_MULTIPLY, 55},
        {SDL_SCANCODE_RCTRL, 157},  {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_Q, 16},       {SDL_SCANCODE_1, 2},          {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_F1, 59},      {SDL_SCANCODE_F10, 68},       {SDL_SCANCODE_DELETE, 211},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanCodeFromSdlScancode(c.sdl), c.scan) << "SDL scancode " << c.sdl;
    // An SDL scancode with no table entry gives scan code 0.
    EXPECT_EQ(ScanCodeFromSdlScancode(SDL_SCANCODE_UNKNOWN), 0);
}

TEST(InputKeyTable, EveryNameFitsTwentyPlainCharacters) {
    // Every scan code in the keyboard record has a name, including codes with no table entry.
    for (int code = 0; code < kKeyboardStateSize; ++code) {
        const std::string name = GetScanCodeName(code);
        EXPECT_FALSE(name.empty());
        EXPECT_LE(name.size(), 20u) << name;
        // Only printable ASCII is allowed and '?' is refused too, so a name never contains the
        // mark Utf8ToCodePage puts in for unconvertible characters.
        for (char c : name)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F && c != '?') << name;
    }
    EXPECT_EQ(GetScanCodeName(29), "Left Ctrl");
    // A code with no name of its own falls back to "Key" and its number.
    EXPECT_EQ(GetScanCodeName(255), "Key 255");
}

TEST(InputNames, DefaultObjectNamesCountButtonsFromOne) {
    // Mouse offsets 12 to 19 are the eight buttons, numbered from 1; offset 20 is past them and
    // has no default name.
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Mouse, 12), "Button 1");
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Mouse, 19), "Button 8");
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Mouse, 20), "");
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Mouse, kAxisZ), "Wheel");
    // Joystick offsets 48 to 175 are the 128 buttons, so 175 is Button 128 and 176 is nameless.
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Joystick, 48), "Button 1");
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Joystick, 175), "Button 128");
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Joystick, 176), "");
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Joystick, kAxisY), "Y Axis");
    // A negative offset gives an empty name.
    EXPECT_EQ(GetDefaultObjectName(eInputDeviceKind::Keyboard, -1), "");
}

TEST(InputNames, Utf8ConvertsToTheCodePageWithQuestionMarksForTheRest) {
    EXPECT_EQ(Utf8ToCodePage("Left Ctrl"), "Left Ctrl");
    EXPECT_EQ(Utf8ToCodePage("\xC3\xA9"), "\xE9"); // e acute is in the code page
    EXPECT_EQ(Utf8ToCodePage("\xD0\x96"), "?");    // Cyrillic is not
    // Each unconvertible sequence becomes a single '?' whatever its byte length: the three-byte
    // euro sign turns into one '?' and the following '1' survives.
    EXPECT_EQ(Utf8ToCodePage("\xE2\x82\xAC"
                             "1"),
              "?1");                        // nor the euro sign
    EXPECT_EQ(Utf8ToCodePage("\xC3"), "?"); // truncated sequence
    // A null pointer gives an empty string.
    EXPECT_EQ(Utf8ToCodePage(nullptr), "");
}

TEST(InputJoystickScale, DeadZoneSaturationAndLinearMiddle) {
    const struct {
        int raw;
        int expected;
    } cases[] = {
        {0, 0},         {4915, 0},      {-4915, 0},    // inside 15 %
        {32767, 100},   {-32768, -100}, {26214, 100},  // 80 % and beyond saturate
        {-26214, -100}, {15565, 50},    {-15565, -50}, // half way between 15 % and 80 %
        {8192, 15},     {24000, 90},
    };
    // The dead zone ends at 15 % of 32767, about 4915, and saturation starts at 80 %, about 26214;
    // 15565 is half way between, giving 50. 24000 lies about 89.6 % of the way along and is
    // expected as 90, so results are rounded, not truncated.
    for (const auto& c : cases)
        EXPECT_EQ(ScaleJoystickAxis(c.raw), c.expected) << c.raw;
    // Monotonic over the whole range.
    int previous = -100;
    // Steps of 97 sample the whole signed 16-bit range; previous starts at -100, the lowest
    // output, so the first value always passes.
    for (int raw = -32768; raw <= 32767; raw += 97) {
        const int value = ScaleJoystickAxis(raw);
        EXPECT_GE(value, previous);
        previous = value;
    }
}

TEST(InputRecord, IntFieldsAreLittleEndianAndBoundsChecked) {
    uint8_t record[kMouseStateSize] = {};
    // kAxisY is the four bytes from offset 4 here: -2 is 0xFFFFFFFE stored low byte first, so
    // record[4] is 0xFE and record[7] is 0xFF.
    WriteRecordInt(record, sizeof record, kAxisY, -2);
    EXPECT_EQ(record[4], 0xFE);
    EXPECT_EQ(record[7], 0xFF);
    EXPECT_EQ(ReadRecordInt(record, sizeof record, kAxisY), -2);
    WriteRecordInt(record, sizeof record, 17, 5); // would cross the end: ignored
    EXPECT_EQ(record[17], 0);
    // A read that would cross the end returns 0, as does a negative offset.
    EXPECT_EQ(ReadRecordInt(record, sizeof record, 17), 0);
    EXPECT_EQ(ReadRecordInt(record, sizeof record, -4), 0);
}

TEST(InputScriptedBackend, ReadsFailWhileUnreadableOrAbsent) {
    CScriptedInputBackend backend;
    uint8_t record[kMaxStateSize] = {};
    // An absent device can neither open nor read.
    backend.SetPresent(eInputDeviceKind::Joystick, false);
    EXPECT_FALSE(backend.Open(eInputDeviceKind::Joystick));
    EXPECT_FALSE(backend.Read(eInputDeviceKind::Joystick, record));
    ASSERT_TRUE(backend.Open(eInputDeviceKind::Keyboard));
    backend.SetKey(kScanSpace, true);
    ASSERT_TRUE(backend.Read(eInputDeviceKind::Keyboard, record));
    // A held key shows as 0x80 at its scan code.
    EXPECT_EQ(record[kScanSpace], 0x80);
    backend.SetReadable(eInputDeviceKind::Keyboard, false);
    record[kScanSpace] = 0;
    // An unreadable device fails the read and leaves the record as it was, so stale bytes are not
    // passed off as fresh state.
    EXPECT_FALSE(backend.Read(eInputDeviceKind::Keyboard, record));
    EXPECT_EQ(record[kScanSpace], 0);
}

TEST(InputPressLatch, ATapWithinOneFrameStepReadsDownOnceThenUp) {
    // A quick tap of Return, a click, the pad's A: down and up again between two reads, so the
    // state read sees nothing; the latch makes the next read report it down, and only that one.
    const struct {
        const char* what;
        int offset;
    } taps[] = {{"Return", kScanEnter}, {"click", kMouseButtonOffset}, {"pad A", kJoystickButtonOffset}};
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.what);
        CPressLatch latch;
        // No state read happens between press and Apply, so only the latch reports the tap.
        latch.Press(tap.offset);
        uint8_t record[kMaxStateSize] = {};
        latch.Apply(record, sizeof record);
        EXPECT_EQ(record[tap.offset], 0x80);
        std::fill(std::begin(record), std::end(record), uint8_t{0});
        // The second Apply on a cleared record leaves it zero: the latch forgot the press after
        // one report.
        latch.Apply(record, sizeof record);
        EXPECT_EQ(record[tap.offset], 0);
    }
    // Offsets outside the record are ignored; a press beyond the size read stays for a reader
    // of a larger record; Clear forgets every press (the window went to the background).
    CPressLatch latch;
    // -1 and kMaxStateSize lie outside any record and are ignored.
    latch.Press(-1);
    latch.Press(kMaxStateSize);
    latch.Press(kKeyboardStateSize - 1);
    latch.Press(kMouseButtonOffset + 1);
    uint8_t record[kMaxStateSize] = {};
    // Applied with the mouse record size, only the press at kMouseButtonOffset + 1 falls inside;
    // the press at kKeyboardStateSize - 1 lies beyond it and stays pending.
    latch.Apply(record, kMouseStateSize);
    EXPECT_EQ(std::count(std::begin(record), std::end(record), uint8_t{0x80}), 1);
    EXPECT_EQ(record[kMouseButtonOffset + 1], 0x80);
    latch.Clear();
    // After Clear, even the pending keyboard press no longer appears in a full-size Apply.
    latch.Apply(record, sizeof record);
    EXPECT_EQ(record[kKeyboardStateSize - 1], 0);
}

TEST(InputSdlBackend, WithoutAWindowNothingReadsAndNothingCrashes) {
    auto backend = CreateSdlInputBackend();
    ASSERT_NE(backend, nullptr);
    uint8_t record[kMaxStateSize] = {};
    for (eInputDeviceKind kind :
         {eInputDeviceKind::Keyboard, eInputDeviceKind::Mouse, eInputDeviceKind::Joystick}) {
        (void)backend->Open(kind);
        // Two attempts check that Acquire after a failed read does not let a later read succeed
        // without a window.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(backend->Read(kind, record)); // no focused window of ours
            backend->Acquire(kind);
        }
        backend->Close(kind);
    }
    tPointerState pointer;
    // No pointer position or Alt state is reported either, yet object names still come from the
    // defaults.
    EXPECT_FALSE(backend->GetPointer(pointer));
    EXPECT_FALSE(backend->IsLeftAltDown());
    EXPECT_EQ(backend->GetObjectName(eInputDeviceKind::Mouse, 13), "Button 2");
}
