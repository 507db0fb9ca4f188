/*
 * Provides the SDL input backend that fills keyboard, mouse and joystick state records. An event
 * watch, registered at construction, accumulates relative mouse motion and wheel notches in
 * atomics and latches key, button and controller presses. Read copies the current SDL state into
 * each record, drains the accumulated motion, and merges in the latched presses. A joystick is
 * opened lazily in Acquire once a rescan has been requested by Open or by a device add/remove
 * event. It is closed when it detaches or when its kind is closed. While no window has keyboard
 * focus, reads report nothing.
 */
#include <atomic>
#include <cstring>

#include <SDL.h>

#include "platform/Input.h"

namespace {

// Wheel motion per notch, as mouse drivers report it.
constexpr int kWheelUnitsPerNotch = 120;

// SDL's mouse button numbers in the order of the record: left, right, middle, then the extras.
constexpr int kSdlMouseButtons[kMouseButtonCount] = {
    SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2, 6, 7, 8};

// Game-controller axes in record order (X, Y, Z, rotation X, Y, Z): the left stick, the left
// trigger, the right stick, the right trigger.
constexpr SDL_GameControllerAxis kControllerAxes[] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};

// Converts a hat position to hundredths of a degree clockwise from up, so right-down (135 degrees)
// becomes 13500. Centred, or any value not listed, gives -1.
int HatToPov(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return -1;
    }
}

// Holds at most one open joystick or game controller. Copying is deleted because the event watch
// is registered with this object's address.
class CSdlInputBackend final : public IInputBackend {
public:
    CSdlInputBackend() {
        // A failed init only disables joysticks; keyboard and mouse still work.
        m_joystickSupport = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        SDL_AddEventWatch(&CSdlInputBackend::Watch, this);
    }
    // The watch is removed first so no event reaches a half-destroyed object.
    ~CSdlInputBackend() override {
        SDL_DelEventWatch(&CSdlInputBackend::Watch, this);
        CloseJoystick();
        // The subsystem is shut down only if this object initialised it.
        if (m_joystickSupport)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    CSdlInputBackend(const CSdlInputBackend&) = delete;
    CSdlInputBackend& operator=(const CSdlInputBackend&) = delete;

    // Keyboard and mouse need no setup. For joysticks nothing is opened here: the flag defers
    // opening to Acquire, and the result only reports whether the subsystem is available.
    bool Open(eInputDeviceKind kind) override {
        if (kind != eInputDeviceKind::Joystick)
            return true;
        m_rescan = true; // look for one at the first acquisition
        return m_joystickSupport;
    }

    void Close(eInputDeviceKind kind) override {
        if (kind == eInputDeviceKind::Joystick)
            CloseJoystick();
    }

    bool Read(eInputDeviceKind kind, uint8_t* record) override {
        // Devices belong to the foreground window only: in the background nothing reads.
        const bool foreground = SDL_GetKeyboardFocus() != nullptr;
        switch (kind) {
        case eInputDeviceKind::Keyboard:
            if (!foreground) {
                m_keyPresses.Clear(); // presses made elsewhere never reach the game
                return false;
            }
            return ReadKeyboard(record);
        case eInputDeviceKind::Mouse:
            if (!foreground) {
                m_mouseX = m_mouseY = m_wheel = 0; // motion made elsewhere never reaches the game
                m_mousePresses.Clear();
                return false;
            }
            ReadMouse(record);
            return true;
        case eInputDeviceKind::Joystick:
            // The joystick read also fails in the background, but its latched presses are kept
            // rather than cleared.
            return foreground && ReadJoystick(record);
        }
        return false;
    }

    void Acquire(eInputDeviceKind kind) override {
        // exchange(false) consumes the request, so a search that finds nothing waits for the next
        // add or remove event.
        if (kind == eInputDeviceKind::Joystick && !m_joystick && m_rescan.exchange(false))
            OpenFirstJoystick();
    }

    std::string GetObjectName(eInputDeviceKind kind, int offset) const override {
        if (kind == eInputDeviceKind::Keyboard) {
            const int sdl = SdlScancodeFromScanCode(offset);
            // Scan codes with no SDL equivalent get an empty name.
            if (sdl == 0)
                return {};
            // The name of the key's symbol in the current layout, as the player sees it printed.
            return Utf8ToCodePage(SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdl))));
        }
        // Mouse and joystick objects use the shared default naming.
        return GetDefaultObjectName(kind, offset);
    }

    // Reads SDL's modifier state as of the events processed so far, not from a record.
    bool IsLeftAltDown() const override { return (SDL_GetModState() & KMOD_LALT) != 0; }

    bool GetPointer(tPointerState& pointer) const override {
        SDL_Window* window = SDL_GetKeyboardFocus();
        if (!window)
            return false;
        // The position is in the focused window's coordinates and is paired with its size so
        // callers can scale it.
        SDL_GetMouseState(&pointer.x, &pointer.y);
        SDL_GetWindowSize(window, &pointer.clientWidth, &pointer.clientHeight);
        return true;
    }

private:
    // Only accumulates and latches; it never reads device state, which happens in Read.
    static int SDLCALL Watch(void* userData, SDL_Event* event) {
        auto* self = static_cast<CSdlInputBackend*>(userData);
        switch (event->type) {
        case SDL_MOUSEMOTION:
            self->m_mouseX += event->motion.xrel;
            self->m_mouseY += event->motion.yrel;
            break;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports inverted y, so the sign is restored: 2 notches with flipped
            // direction arrive as y = -2, become 2, and add 240.
            const int notches =
                event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
            self->m_wheel += notches * kWheelUnitsPerNotch;
            break;
        }
        case SDL_KEYDOWN:
            // Auto-repeat events are skipped so that a held key latches a single press.
            if (!event->key.repeat)
                self->m_keyPresses.Press(ScanCodeFromSdlScancode(event->key.keysym.scancode));
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Buttons not in the table are ignored.
            for (int i = 0; i < kMouseButtonCount; ++i)
                if (kSdlMouseButtons[i] == event->button.button)
                    self->m_mousePresses.Press(kMouseButtonOffset + i);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            // Uses SDL's controller button numbering, the same index ReadJoystick uses for the
            // controller's button bytes.
            self->m_joystickPresses.Press(kJoystickButtonOffset + event->cbutton.button);
            break;
        case SDL_JOYBUTTONDOWN:
            // A game controller's buttons come as controller events (its joystick's numbering
            // differs); a plain joystick's as these.
            if (!SDL_GameControllerFromInstanceID(event->jbutton.which))
                self->m_joystickPresses.Press(kJoystickButtonOffset + event->jbutton.button);
            break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            // Another attached joystick may take the place of a removed one.
            self->m_rescan = true;
            break;
        default:
            break;
        }
        return 0;
    }

    bool ReadKeyboard(uint8_t* record) {
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        // The record is rebuilt each read; only keys found in the translation table can get 0x80.
        std::memset(record, 0, kKeyboardStateSize);
        const int entries = GetKeyTableSize();
        for (int i = 0; i < entries; ++i) {
            int sdl = 0, scanCode = 0;
            GetKeyTableEntry(i, sdl, scanCode);
            // Entries beyond the array length SDL reports are skipped.
            if (sdl < count && keys[sdl])
                record[scanCode] = 0x80;
        }
        // Merges in the presses the watch latched since the last read, so a key already released
        // still shows.
        m_keyPresses.Apply(record, kKeyboardStateSize);
        return true;
    }

    void ReadMouse(uint8_t* record) {
        std::memset(record, 0, kMouseStateSize);
        // exchange(0) takes the motion gathered since the last read and restarts the count in one
        // step, so motion that arrives meanwhile goes to the next read.
        WriteRecordInt(record, kMouseStateSize, kAxisX, m_mouseX.exchange(0));
        WriteRecordInt(record, kMouseStateSize, kAxisY, m_mouseY.exchange(0));
        WriteRecordInt(record, kMouseStateSize, kAxisZ, m_wheel.exchange(0));
        // Button bits come from SDL's current state; the position is not needed here.
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        for (int i = 0; i < kMouseButtonCount; ++i)
            record[kMouseButtonOffset + i] = (buttons & SDL_BUTTON(kSdlMouseButtons[i])) ? 0x80 : 0;
        m_mousePresses.Apply(record, kMouseStateSize);
    }

    bool ReadJoystick(uint8_t* record) {
        if (!m_joystick)
            return false;
        if (!SDL_JoystickGetAttached(m_joystick)) {
            CloseJoystick(); // unplugged: reads fail until another one arrives
            return false;
        }
        std::memset(record, 0, kJoystickStateSize);
        // Every point-of-view slot starts at -1 (centred), so slots the device lacks read as
        // released.
        for (int i = 0; i < kJoystickPovCount; ++i)
            WriteRecordInt(record, kJoystickStateSize, kJoystickPovOffset + 4 * i, -1);
        uint8_t* buttons = record + kJoystickButtonOffset;
        if (m_controller) {
            // The six controller axes fill the first six 4-byte axis slots in record order.
            for (size_t i = 0; i < sizeof kControllerAxes / sizeof kControllerAxes[0]; ++i)
                WriteRecordInt(
                    record, kJoystickStateSize, static_cast<int>(4 * i),
                    ScaleJoystickAxis(SDL_GameControllerGetAxis(m_controller, kControllerAxes[i])));
            // Bounded by both SDL's button count and the record's button bytes.
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < kJoystickButtonCount; ++b)
                buttons[b] =
                    SDL_GameControllerGetButton(m_controller, static_cast<SDL_GameControllerButton>(b)) ? 0x80
                                                                                                        : 0;
            m_joystickPresses.Apply(record, kJoystickStateSize);
            return true;
        }
        // For a plain joystick, axes, hats and buttons are copied by index, up to what both the
        // device and the record provide.
        const int axes = SDL_JoystickNumAxes(m_joystick);
        for (int i = 0; i < axes && i < kJoystickAxisCount; ++i)
            WriteRecordInt(record, kJoystickStateSize, 4 * i,
                           ScaleJoystickAxis(SDL_JoystickGetAxis(m_joystick, i)));
        const int hats = SDL_JoystickNumHats(m_joystick);
        for (int i = 0; i < hats && i < kJoystickPovCount; ++i)
            WriteRecordInt(record, kJoystickStateSize, kJoystickPovOffset + 4 * i,
                           HatToPov(SDL_JoystickGetHat(m_joystick, i)));
        const int count = SDL_JoystickNumButtons(m_joystick);
        for (int b = 0; b < count && b < kJoystickButtonCount; ++b)
            buttons[b] = SDL_JoystickGetButton(m_joystick, b) ? 0x80 : 0;
        m_joystickPresses.Apply(record, kJoystickStateSize);
        return true;
    }

    void OpenFirstJoystick() {
        const int count = SDL_NumJoysticks();
        // Takes the first device that opens; a failed open leaves m_joystick null and the loop
        // tries the next index.
        for (int i = 0; i < count && !m_joystick; ++i) {
            if (SDL_IsGameController(i)) {
                m_controller = SDL_GameControllerOpen(i);
                m_joystick = m_controller ? SDL_GameControllerGetJoystick(m_controller) : nullptr;
            } else {
                m_joystick = SDL_JoystickOpen(i);
            }
        }
    }

    void CloseJoystick() {
        // A controller owns its joystick, so only one of the two is closed. Both pointers are then
        // cleared so later reads and Acquire see no device.
        if (m_controller)
            SDL_GameControllerClose(m_controller);
        else if (m_joystick)
            SDL_JoystickClose(m_joystick);
        m_controller = nullptr;
        m_joystick = nullptr;
    }

    // True when this object initialised the controller subsystem; it gates joystick Open and the
    // shutdown in the destructor.
    bool m_joystickSupport = false;
    SDL_GameController* m_controller = nullptr;
    SDL_Joystick* m_joystick = nullptr; // the controller's own joystick when m_controller is set
    // Written by the event watch, which SDL may call from the thread that queues the event.
    std::atomic<int> m_mouseX{0};
    std::atomic<int> m_mouseY{0};
    std::atomic<int> m_wheel{0};
    // Set by Open and by device add/remove events; consumed by Acquire.
    std::atomic<bool> m_rescan{false};
    // Presses since the last read, so a tap shorter than a frame step still reads once.
    CPressLatch m_keyPresses;
    CPressLatch m_mousePresses;
    CPressLatch m_joystickPresses;
};

} // namespace

// Each backend registers its own event watch for its lifetime.
std::unique_ptr<IInputBackend> CreateSdlInputBackend() {
    return std::make_unique<CSdlInputBackend>();
}
