/*
 * Turns each frame step's input into a flat byte image, stores only the bytes that differ from the
 * previous image, and plays such a stream back through a scripted back end. The encoder compares
 * m_current with m_previous and counts unchanged steps in m_run, writing them as one even number
 * once a change comes or Finish is called. The player keeps one image that each change record
 * patches and each run repeats; Prime must feed the opening record before the regular steps.
 */
#include "input/ReplayInput.h"

#include <cstring>

#include "input/InputDeviceManager.h"

namespace {

constexpr uint8_t kFlagKeyPressed = 1;
constexpr uint8_t kFlagLeftAlt = 2;
constexpr uint8_t kFlagPointer = 4;
constexpr size_t kDeviceOffsets[kInputDeviceKindCount] = {kReplayImageKeyboard, kReplayImageMouse,
                                                          kReplayImageJoystick};

void PutImageInt(uint8_t* at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t ImageInt(const uint8_t* at) {
    return static_cast<int32_t>(at[0] | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
                                (static_cast<uint32_t>(at[3]) << 24));
}

} // namespace

void CReplayInputEncoder::Begin(size_t reserveBytes) {
    m_bytes.clear();
    m_bytes.reserve(reserveBytes);
    m_run = 0;
    m_frames = 0;
    m_recording = true;
    // The step before the first, as the change from nothing held.
    uint64_t changed = 0;
    for (const uint8_t byte : m_previous)
        changed += byte != 0;
    // The opening record lists every non-zero byte of the last image taken before Begin, with the
    // typed bit clear; 3 such bytes give the head (3 << 2) | 1 = 13.
    PutNumber(((changed << 1) << 1) | 1u);
    size_t next = 0;
    for (size_t i = 0; i < kReplayImageSize; ++i) {
        if (m_previous[i] == 0)
            continue;
        // Gaps count from the byte after the previous change: changes at offsets 0 and 5 are
        // written as gaps 0 and 4.
        PutNumber(i - next);
        m_bytes.push_back(m_previous[i]);
        next = i + 1;
    }
}

void CReplayInputEncoder::PutNumber(uint64_t value) {
    // Seven bits per byte, low group first, with the high bit set while more bytes follow: 300
    // becomes 0xAC 0x02.
    while (value >= 0x80) {
        m_bytes.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    m_bytes.push_back(static_cast<uint8_t>(value));
}

void CReplayInputEncoder::FlushRun() {
    // An even number marks a run; 0 is never written, and DecodeRecord rejects a run of 0.
    if (m_run > 0)
        PutNumber(m_run << 1);
    m_run = 0;
}

void CReplayInputEncoder::AddFrame(const CInputDeviceManager& manager) {
    uint8_t* image = m_current.data();
    const CInputDeviceKeyboard* keyboard = manager.GetKeyboard();
    tPointerState pointer;
    const bool pointerValid = manager.GetPointer(pointer);
    image[0] = static_cast<uint8_t>((keyboard && keyboard->GetKeyPressedFlag() ? kFlagKeyPressed : 0) |
                                    (manager.IsLeftAltDown() ? kFlagLeftAlt : 0) | (pointerValid ? kFlagPointer : 0));
    PutImageInt(image + kReplayImagePointer, pointer.x);
    PutImageInt(image + kReplayImagePointer + 4, pointer.y);
    PutImageInt(image + kReplayImagePointer + 8, pointer.clientWidth);
    PutImageInt(image + kReplayImagePointer + 12, pointer.clientHeight);
    for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
        const size_t size = GetStateSize(static_cast<eInputDeviceKind>(kind));
        const CInputDevice* device = manager.GetDevice(kind);
        // A missing device, or one whose state size differs from its kind's slot in the image, is
        // stored as all zeros.
        if (device && device->GetStateSize() == size)
            std::memcpy(image + kDeviceOffsets[kind], device->GetCurrentState(), size);
        else
            std::memset(image + kDeviceOffsets[kind], 0, size);
    }
    // Outside a recording only the image is kept, so the next Begin can open with the state held
    // at that moment.
    if (!m_recording) {
        m_previous = m_current;
        return;
    }
    ++m_frames;

    const std::string* typed = keyboard ? &keyboard->GetTypedText() : nullptr;
    const bool hasTyped = typed && !typed->empty();
    uint64_t changed = 0;
    for (size_t i = 0; i < kReplayImageSize; ++i)
        changed += m_current[i] != m_previous[i];
    // An unchanged step with no typed text only lengthens the pending run.
    if (changed == 0 && !hasTyped) {
        ++m_run;
        return;
    }
    FlushRun();
    // The head packs the changed count, then the typed bit, then 1 for a change record; 2 changed
    // bytes with text give ((2 << 1 | 1) << 1) | 1 = 11.
    PutNumber((((changed << 1) | (hasTyped ? 1u : 0u)) << 1) | 1u);
    size_t next = 0;
    for (size_t i = 0; i < kReplayImageSize; ++i) {
        if (m_current[i] == m_previous[i])
            continue;
        PutNumber(i - next);
        m_bytes.push_back(m_current[i]);
        next = i + 1;
    }
    if (hasTyped) {
        PutNumber(typed->size());
        m_bytes.insert(m_bytes.end(), typed->begin(), typed->end());
    }
    m_previous = m_current;
}

const std::vector<uint8_t>& CReplayInputEncoder::Finish() {
    FlushRun();
    return m_bytes;
}

CReplayInputPlayer::CReplayInputPlayer(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

bool CReplayInputPlayer::ReadNumber(uint64_t& value) {
    value = 0;
    // At most ten bytes are taken (shifts 0 to 63); a number still continuing after that, or cut
    // off by the end of the bytes, fails.
    for (int shift = 0; shift < 64; shift += 7) {
        if (m_cursor >= m_bytes.size())
            return false;
        const uint8_t byte = m_bytes[m_cursor++];
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

bool CReplayInputPlayer::DecodeRecord() {
    uint64_t head = 0;
    if (!ReadNumber(head))
        return false;
    m_typed.clear();
    // An even head sets the run length and leaves the image as it was, so the run repeats the last
    // decoded step.
    if (!(head & 1)) {
        m_run = head >> 1;
        return m_run > 0;
    }
    const uint64_t changed = head >> 2;
    if (changed > kReplayImageSize)
        return false;
    size_t at = 0;
    for (uint64_t i = 0; i < changed; ++i) {
        uint64_t gap = 0;
        // The gap must land inside the image: with at = 10 and an image of N bytes, any gap of N -
        // 10 or more fails, as does a missing value byte.
        if (!ReadNumber(gap) || gap >= kReplayImageSize - at || m_cursor >= m_bytes.size())
            return false;
        at += gap;
        m_image[at++] = m_bytes[m_cursor++];
    }
    if (head & 2) {
        uint64_t length = 0;
        if (!ReadNumber(length) || length > m_bytes.size() - m_cursor)
            return false;
        m_typed.assign(reinterpret_cast<const char*>(m_bytes.data() + m_cursor), length);
        m_cursor += length;
    }
    // A change record plays as a run of one step.
    m_run = 1;
    return true;
}

void CReplayInputPlayer::Prime(CInputDeviceManager& manager) {
    FeedFrame(manager);
    // The primed opening step is not counted, so GetFramesFed matches the encoder's frame count.
    m_framesFed = 0;
    manager.UpdateDevicesOnly();
}

void CReplayInputPlayer::FillFrame(CInputDeviceManager& manager) {
    if (m_failed || (m_run == 0 && m_cursor >= m_bytes.size()))
        return;
    if (m_run == 0 && !DecodeRecord()) {
        // Nothing of a damaged step is played, nor anything after it.
        m_failed = true;
        m_run = 0;
        return;
    }
    --m_run;
    ++m_framesFed;
    Apply(manager);
    // A run repeats the step itself, never its typed text.
    m_typed.clear();
}

void CReplayInputPlayer::Apply(CInputDeviceManager& manager) {
    const uint8_t* image = m_image.data();
    for (int kind = 0; kind < kInputDeviceKindCount; ++kind) {
        const auto deviceKind = static_cast<eInputDeviceKind>(kind);
        std::memcpy(Backend().GetRecord(deviceKind), image + kDeviceOffsets[kind], GetStateSize(deviceKind));
    }
    tPointerState pointer;
    pointer.x = ImageInt(image + kReplayImagePointer);
    pointer.y = ImageInt(image + kReplayImagePointer + 4);
    pointer.clientWidth = ImageInt(image + kReplayImagePointer + 8);
    pointer.clientHeight = ImageInt(image + kReplayImagePointer + 12);
    Backend().SetLeftAltDown((image[0] & kFlagLeftAlt) != 0);
    Backend().SetPointer((image[0] & kFlagPointer) != 0, pointer);
    if (CInputDeviceKeyboard* keyboard = manager.GetKeyboard()) {
        for (const char c : m_typed)
            keyboard->AppendTypedChar(c);
        if (image[0] & kFlagKeyPressed)
            keyboard->SetKeyPressedFlag();
    }
}
