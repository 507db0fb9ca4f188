/*
 * Writes and reads the run recording. CInputRecorder appends one record per frame step from what
 * the device manager has just read. CInputReplayer decodes those records in order into its
 * scripted back end, one per FeedFrame call. Both sides use the same little-endian layout built
 * from 16-bit and 32-bit fields. StartInputDevices picks the manager's back end and frame source
 * and attaches a recorder.
 */
#include "input/InputRecording.h"

#include <cstring>

#include "log/DebugLog.h"
#include "input/InputDeviceManager.h"
#include "platform/FileSystem.h"

namespace {

constexpr char kMagic[8] = {'V', 'L', 'I', 'N', 'P', 'U', 'T', '1'};
constexpr uint8_t kFlagKeyPressed = 1;
constexpr uint8_t kFlagLeftAlt = 2;
constexpr uint8_t kFlagPointer = 4;
// Order of the device sections in every frame; the writer and the reader both walk this array, so
// reordering it breaks every existing recording.
constexpr eInputDeviceKind kKinds[kInputDeviceKindCount] = {
    eInputDeviceKind::Keyboard, eInputDeviceKind::Mouse, eInputDeviceKind::Joystick};

void PutU16(FILE* file, uint32_t value) {
    std::fputc(static_cast<int>(value & 0xFF), file);
    std::fputc(static_cast<int>((value >> 8) & 0xFF), file);
}

// Written as the low 16 bits and then the high 16 bits, each low byte first; for example -2 (bits
// FFFFFFFE) gives FE FF FF FF.
void PutI32(FILE* file, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    PutU16(file, bits & 0xFFFF);
    PutU16(file, bits >> 16);
}

// Reads little-endian fields from a byte range, refusing to pass its end.
class CReader {
public:
    // The cursor is held by reference, so reads advance the replayer's own position, and a failed
    // read leaves it where the last successful one stopped.
    CReader(const std::vector<uint8_t>& data, size_t& cursor) : m_data(data), m_cursor(cursor) {}
    [[nodiscard]] bool U8(uint8_t& value) {
        if (m_cursor + 1 > m_data.size())
            return false;
        value = m_data[m_cursor++];
        return true;
    }
    [[nodiscard]] bool U16(uint32_t& value) {
        if (m_cursor + 2 > m_data.size())
            return false;
        value = m_data[m_cursor] | (static_cast<uint32_t>(m_data[m_cursor + 1]) << 8);
        m_cursor += 2;
        return true;
    }
    [[nodiscard]] bool I32(int& value) {
        uint32_t low = 0, high = 0;
        if (!U16(low) || !U16(high))
            return false;
        value = static_cast<int32_t>(low | (high << 16));
        return true;
    }
    // Compares against the bytes that are left instead of adding to the cursor, so a huge count
    // cannot wrap the sum past the end.
    [[nodiscard]] bool Bytes(size_t count, const uint8_t*& bytes) {
        if (count > m_data.size() - m_cursor)
            return false;
        bytes = m_data.data() + m_cursor;
        m_cursor += count;
        return true;
    }

private:
    const std::vector<uint8_t>& m_data;
    size_t& m_cursor;
};

} // namespace

std::unique_ptr<CInputRecorder> CInputRecorder::Create(const std::string& path) {
    FILE* file = FileSystem::Open(path, "wb");
    if (!file || std::fwrite(kMagic, 1, sizeof kMagic, file) != sizeof kMagic) {
        if (file)
            std::fclose(file);
        CDebugLog::GetInstance().WriteLevel(1, "Error! Could not write the input recording \"%s\".",
                                            path.c_str());
        return nullptr;
    }
    return std::unique_ptr<CInputRecorder>(new CInputRecorder(file));
}

CInputRecorder::~CInputRecorder() {
    std::fclose(m_file);
}

void CInputRecorder::WriteFrame(const CInputDeviceManager& manager) {
    const CInputDeviceKeyboard* keyboard = manager.GetKeyboard();
    tPointerState pointer;
    const bool pointerValid = manager.GetPointer(pointer);
    uint8_t flags = 0;
    if (keyboard && keyboard->GetKeyPressedFlag())
        flags |= kFlagKeyPressed;
    if (manager.IsLeftAltDown())
        flags |= kFlagLeftAlt;
    if (pointerValid)
        flags |= kFlagPointer;
    std::fputc(flags, m_file);
    PutI32(m_file, pointer.x);
    PutI32(m_file, pointer.y);
    PutI32(m_file, pointer.clientWidth);
    PutI32(m_file, pointer.clientHeight);

    // Text longer than 0xFFFF bytes is cut to that length, the most the 16-bit field can hold.
    const std::string* typed = keyboard ? &keyboard->GetTypedText() : nullptr;
    const size_t typedLength = typed ? (typed->size() < 0xFFFF ? typed->size() : 0xFFFF) : 0;
    PutU16(m_file, static_cast<uint32_t>(typedLength));
    if (typedLength > 0)
        std::fwrite(typed->data(), 1, typedLength, m_file);

    // Only non-zero bytes are written, and they are counted first because the count comes before
    // them; a missing device writes a count of 0. For example, a record holding 0x80 at offsets 30
    // and 42 writes 02 00, 1E 00 80, 2A 00 80.
    for (eInputDeviceKind kind : kKinds) {
        const CInputDevice* device = manager.GetDevice(static_cast<int>(kind));
        const uint8_t* state = device ? device->GetCurrentState() : nullptr;
        const size_t size = device ? device->GetStateSize() : 0;
        uint32_t count = 0;
        for (size_t i = 0; i < size; ++i)
            count += state[i] != 0;
        PutU16(m_file, count);
        for (size_t i = 0; i < size; ++i) {
            if (state[i] != 0) {
                PutU16(m_file, static_cast<uint32_t>(i));
                std::fputc(state[i], m_file);
            }
        }
    }
    std::fflush(m_file);
}

CInputReplayer::CInputReplayer(std::vector<uint8_t> data, std::string path)
    : m_data(std::move(data)), m_path(std::move(path)), m_cursor(sizeof kMagic) {}

std::unique_ptr<CInputReplayer> CInputReplayer::Load(const std::string& path) {
    std::vector<uint8_t> data;
    if (!FileSystem::ReadFile(path, data) || data.size() < sizeof kMagic ||
        std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) {
        CDebugLog::GetInstance().WriteLevel(1, "Error! \"%s\" is no input recording.", path.c_str());
        return nullptr;
    }
    return std::unique_ptr<CInputReplayer>(new CInputReplayer(std::move(data), path));
}

void CInputReplayer::FillFrame(CInputDeviceManager& manager) {
    // A replay that has failed, or whose bytes are used up, adds nothing, so the frame FeedFrame
    // has just cleared stands as no input.
    if (m_bFailed || m_cursor >= m_data.size())
        return;
    if (DecodeFrame(manager)) {
        ++m_framesFed;
        return;
    }
    // The logged frame number counts from 1: a fault in the third frame, after two were fed,
    // reports 3.
    m_bFailed = true;
    CDebugLog::GetInstance().WriteLevel(
        1, "Error! Input recording \"%s\" is damaged at frame %d -- replay stops.", m_path.c_str(),
        m_framesFed + 1);
    // Nothing of the damaged frame is played.
    ClearFrame(manager);
}

bool CInputReplayer::DecodeFrame(CInputDeviceManager& manager) {
    CReader in(m_data, m_cursor);
    uint8_t flags = 0;
    tPointerState pointer;
    uint32_t typedLength = 0;
    const uint8_t* typed = nullptr;
    // All fixed fields and the typed text are bounds-checked before anything is applied; the typed
    // text stays a pointer into m_data.
    if (!in.U8(flags) || !in.I32(pointer.x) || !in.I32(pointer.y) || !in.I32(pointer.clientWidth) ||
        !in.I32(pointer.clientHeight) || !in.U16(typedLength) || !in.Bytes(typedLength, typed))
        return false;
    // The records start zeroed by ClearFrame, so only the listed non-zero bytes are written. A
    // count or offset beyond the kind's state size rejects the frame even after some of its bytes
    // were written, which is why FillFrame clears again on failure.
    for (eInputDeviceKind kind : kKinds) {
        uint8_t* record = Backend().GetRecord(kind);
        const size_t size = GetStateSize(kind);
        uint32_t count = 0;
        if (!in.U16(count) || count > size)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t offset = 0;
            uint8_t value = 0;
            if (!in.U16(offset) || !in.U8(value) || offset >= size)
                return false;
            record[offset] = value;
        }
    }
    Backend().SetLeftAltDown((flags & kFlagLeftAlt) != 0);
    Backend().SetPointer((flags & kFlagPointer) != 0, pointer);
    if (CInputDeviceKeyboard* keyboard = manager.GetKeyboard()) {
        for (uint32_t i = 0; i < typedLength; ++i)
            keyboard->AppendTypedChar(static_cast<char>(typed[i]));
        if (flags & kFlagKeyPressed)
            keyboard->SetKeyPressedFlag();
    }
    return true;
}

int StartInputDevices(const std::string& recordPath, const std::string& replayPath,
                      std::unique_ptr<CInputFrameSource> driver) {
    CInputDeviceManager& manager = CInputDeviceManager::GetInstance();
    // An explicit driver wins over the replay file; the file is loaded only when no driver was
    // given.
    if (!driver && !replayPath.empty())
        driver = CInputReplayer::Load(replayPath);
    int result = 0;
    if (driver) {
        // TakeBackend must run before the driver is moved into the manager; the source keeps
        // writing to the back end through its raw pointer.
        result = manager.Init(driver->TakeBackend());
        manager.SetFrameSource(std::move(driver));
    } else if (replayPath.empty()) {
        result = manager.Init(CreateSdlInputBackend());
    } else {
        // A replay that could not be loaded still gets a scripted back end, with no source feeding
        // it, so the run has no input rather than the real devices.
        result = manager.Init(std::make_unique<CScriptedInputBackend>());
    }
    // A driven run may be recorded too: its frames are written as they are played.
    if (!recordPath.empty())
        manager.SetRecorder(CInputRecorder::Create(recordPath));
    return result;
}
