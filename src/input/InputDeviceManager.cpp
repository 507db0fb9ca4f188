/*
 * Owns the devices and routes their reads through a switchable back end, so a replay can stand in
 * for the player's hardware without the devices being rebuilt. UpdateAll runs once per step: an
 * optional frame source or playback supplies its frame first, the three devices then read, left
 * Alt and the pointer are sampled, and the recorder and tap see the result last. During a playback
 * the player's keyboard is still read straight from the player's back end, so the live-key queries
 * keep working while the devices show the replay.
 */
#include "input/InputDeviceManager.h"

#include <algorithm>
#include <cmath>

#include "input/InputFrameSource.h"
#include "input/InputRecording.h"
#include "input/ReplayInput.h"

// The devices keep one back end for life; this one passes their calls to the player's back end,
// or to a playback's while a replay is watched. Names always come from the player's.
class CSwitchedInputBackend final : public IInputBackend {
public:
    // It starts on the live back end, so before any playback it only passes calls through.
    explicit CSwitchedInputBackend(IInputBackend& live) : m_live(live), m_target(&live) {}
    // Null restores the live back end, so m_target is never null.
    void Use(IInputBackend* target) noexcept { m_target = target ? target : &m_live; }

    [[nodiscard]] bool Open(eInputDeviceKind kind) override { return m_target->Open(kind); }
    void Close(eInputDeviceKind kind) override { m_target->Close(kind); }
    [[nodiscard]] bool Read(eInputDeviceKind kind, uint8_t* record) override { return m_target->Read(kind, record); }
    void Acquire(eInputDeviceKind kind) override { m_target->Acquire(kind); }
    // Always the live back end, so key names match the player's hardware even during a playback.
    [[nodiscard]] std::string GetObjectName(eInputDeviceKind kind, int offset) const override {
        return m_live.GetObjectName(kind, offset);
    }
    [[nodiscard]] bool IsLeftAltDown() const override { return m_target->IsLeftAltDown(); }
    [[nodiscard]] bool GetPointer(tPointerState& pointer) const override { return m_target->GetPointer(pointer); }

private:
    IInputBackend& m_live;
    IInputBackend* m_target;
};

bool MapPointerToVirtualScreen(const tPointerState& pointer, int pictureWidth, int pictureHeight, float& x,
                               float& y) noexcept {
    // An empty client area would make the divisions below divide by zero.
    if (pointer.clientWidth <= 0 || pointer.clientHeight <= 0)
        return false;
    double left = 0.0, top = 0.0;
    double width = pointer.clientWidth, height = pointer.clientHeight;
    // Example: a 640x480 picture in a 1000x600 area gives scale 1.25, a fit of 800x600, left 100
    // and top 0; a pointer at x 100 then maps to 0 and one at x 900 maps to 640.
    if (pictureWidth > 0 && pictureHeight > 0) {
        // The same fit the presenting device uses: the largest centred rectangle of the
        // picture's aspect.
        const double scale = std::min(width / pictureWidth, height / pictureHeight);
        // Rounding to the nearest value and clamping to 1 keep the divisor positive even for tiny
        // areas.
        const double fitWidth = std::max(1.0, std::floor(pictureWidth * scale + 0.5));
        const double fitHeight = std::max(1.0, std::floor(pictureHeight * scale + 0.5));
        left = std::floor((width - fitWidth) / 2);
        top = std::floor((height - fitHeight) / 2);
        width = fitWidth;
        height = fitHeight;
    }
    x = static_cast<float>((pointer.x - left) * kVirtualScreenWidth / width);
    y = static_cast<float>((pointer.y - top) * kVirtualScreenHeight / height);
    return true;
}

CInputDeviceManager::CInputDeviceManager() = default;

CInputDeviceManager::~CInputDeviceManager() {
    // The devices are let go through the player's back end; the frame sources point into
    // their back ends and go first.
    if (m_switch)
        m_switch->Use(nullptr);
    m_playback.reset();
    m_frameSource.reset();
    m_recorder.reset();
    if (m_keyboard)
        m_keyboard->Release();
    if (m_mouse)
        m_mouse->Release();
    if (m_joystick)
        m_joystick->Release();
}

int CInputDeviceManager::Init(std::unique_ptr<IInputBackend> backend) {
    if (!backend)
        return -1;
    m_backend = std::move(backend);
    // The devices get the switch, never m_backend itself, so SetPlayback can redirect them later.
    m_switch = std::make_unique<CSwitchedInputBackend>(*m_backend);
    m_keyboard = std::make_unique<CInputDeviceKeyboard>(*m_switch, m_bInputBlocked);
    // The result of Create is ignored: a device that fails to open stays in place and reads as
    // zero.
    m_keyboard->Create();
    m_mouse = std::make_unique<CInputDeviceMouse>(*m_switch, m_bInputBlocked);
    m_mouse->Create();
    m_joystick = std::make_unique<CInputDeviceJoystick>(*m_switch, m_bInputBlocked);
    m_joystick->Create();
    return 0;
}

void CInputDeviceManager::UpdateAll() {
    if (!m_backend)
        return;
    // The frame source is fed before the devices read, so its frame is what their Update picks up.
    if (m_frameSource)
        m_frameSource->FeedFrame(*this);
    if (m_playback) {
        // The player's keyboard is read from m_backend, not through the switch, which now points
        // at the playback; a failed read counts as no key held.
        m_liveKeysBefore = m_liveKeys;
        if (!m_backend->Read(eInputDeviceKind::Keyboard, m_liveKeys.data()))
            m_liveKeys.fill(0);
        m_playback->FeedFrame(*this);
    }
    m_keyboard->Update();
    m_mouse->Update();
    m_joystick->Update();
    // Left Alt and the pointer also go through the switch, so during a playback they come from the
    // replay.
    m_bLeftAltDown = m_switch->IsLeftAltDown();
    m_bPointerValid = m_switch->GetPointer(m_pointer);
    // The recorder and the tap run after the devices, so they get what this step's queries see.
    if (m_recorder)
        m_recorder->WriteFrame(*this);
    if (m_tap)
        m_tap->AddFrame(*this);
}

void CInputDeviceManager::SetPlayback(std::unique_ptr<CInputFrameSource> playback) {
    if (!m_switch)
        return;
    m_playback = std::move(playback);
    // The live-key history starts empty for each playback, so a key that is already held when the
    // playback starts counts as pressed in its first step.
    m_liveKeys.fill(0);
    m_liveKeysBefore.fill(0);
    if (m_playback) {
        IInputBackend& backend = m_playback->GetFrameBackend();
        // The devices are not created again, so the playback's back end is opened here for all
        // three kinds; the results are ignored.
        for (const eInputDeviceKind kind :
             {eInputDeviceKind::Keyboard, eInputDeviceKind::Mouse, eInputDeviceKind::Joystick})
            (void)backend.Open(kind);
        m_switch->Use(&backend);
    } else {
        m_switch->Use(nullptr);
    }
    // What was typed belongs to whoever typed it, not to the other side of the switch.
    ClearTypedText();
}

void CInputDeviceManager::UpdateDevicesOnly() {
    // No frame source, playback, recorder or tap takes part here, and left Alt and the pointer are
    // not sampled again.
    if (!m_backend)
        return;
    m_keyboard->Update();
    m_mouse->Update();
    m_joystick->Update();
    ClearTypedText();
}

bool CInputDeviceManager::WasLiveKeyPressed(int scanCode) const noexcept {
    // Outside a playback m_liveKeys is not updated, so the answer is false there.
    if (!m_playback || scanCode < 0 || scanCode >= kKeyboardStateSize)
        return false;
    const auto index = static_cast<size_t>(scanCode);
    return m_liveKeys[index] != 0 && m_liveKeysBefore[index] == 0;
}

CInputDevice* CInputDeviceManager::GetDevice(int kind) const noexcept {
    switch (kind) {
    case 0:
        return m_keyboard.get();
    case 1:
        return m_mouse.get();
    case 2:
        return m_joystick.get();
    default:
        return nullptr;
    }
}

bool CInputDeviceManager::AnyInput() const noexcept {
    // The keyboard counts through the key-down message flag, which ignores input blocking; the
    // mouse and the joystick count through the edges of their records, which answer false while
    // input is blocked.
    return (m_keyboard && m_keyboard->GetKeyPressedFlag()) || (m_mouse && m_mouse->AnyPressed()) ||
           (m_joystick && m_joystick->AnyPressed());
}

void CInputDeviceManager::OnKeyDownMessage() noexcept {
    // The message is also ignored during a playback, so the player's typing does not reach the
    // replay's keyboard.
    if (m_keyboard && !m_frameSource && !m_playback)
        m_keyboard->SetKeyPressedFlag();
}

void CInputDeviceManager::OnCharacterMessage(char c) {
    if (m_keyboard && !m_frameSource && !m_playback)
        m_keyboard->AppendTypedChar(c);
}

void CInputDeviceManager::ClearTypedText() noexcept {
    if (m_keyboard)
        m_keyboard->ClearTypedText();
}

void CInputDeviceManager::SetRecorder(std::unique_ptr<CInputRecorder> recorder) {
    m_recorder = std::move(recorder);
}

void CInputDeviceManager::SetFrameSource(std::unique_ptr<CInputFrameSource> source) {
    m_frameSource = std::move(source);
}

bool CInputDeviceManager::GetPointerOnScreen(float& x, float& y) const noexcept {
    // Uses the pointer sampled by the last UpdateAll together with the picture size set most
    // recently.
    return m_bPointerValid && MapPointerToVirtualScreen(m_pointer, m_pictureWidth, m_pictureHeight, x, y);
}
