/*
 * Keeps a table of named sounds whose samples load on first request, and plays music through two
 * stream slots so one piece can fade into another. Slot 0 holds the current music and slot 1 the
 * incoming music during a switch. StartMusic fills the slots. Each SoundTick advances both fades,
 * promotes slot 1 once the outgoing stream has faded out and freed itself, then acts on the
 * frame's MusicStart and MusicStop messages. Samples and streams open from a loose file first and
 * from the group file otherwise, at volumes from the global options.
 */
#include "sound/MusicManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/GroupFile.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "data/XmlNamePool.h"
#include "log/DebugLog.h"

namespace {

CDebugLog& Log() {
    return CDebugLog::GetInstance();
}

bool Silenced() {
    const CGlobalOptions& options = CGlobalOptions::GetInstance();
    return options.bMute || options.bInactive;
}

} // namespace

CMusicManager::CMusicManager() {
    LoadSoundTable();
}

CMusicManager::~CMusicManager() {
    FreeSlot(m_slots[0]);
    FreeSlot(m_slots[1]);
    Audio::Stop();
    Audio::Free();
    m_sounds.clear();
}

void CMusicManager::InitAudio(Audio::EOutput output) {
    // A failed device falls back to no sound so the game still runs; the fallback's result is
    // ignored, and a failure with any other output gets no second try.
    if (!Audio::Init(output) && output == Audio::EOutput::Device)
        (void)Audio::Init(Audio::EOutput::NoSound);
    Audio::Start();
    if (m_slots[0].stream)
        Audio::SetChannelVolume(m_slots[0].stream, GetMusicVolume());
}

int CMusicManager::GetSoundVolume() {
    return Silenced() ? 0 : CGlobalOptions::GetInstance().iSoundVolume;
}

int CMusicManager::GetMusicVolume() {
    return Silenced() ? 0 : CGlobalOptions::GetInstance().iMusicVolume;
}

void CMusicManager::LoadSoundTable() {
    // A null root leaves the table empty, so every GetSoundByName call returns null.
    const enXml* root = XmlCache::GetInstance().Get(GetModuleFolder() + "Sound\\AllSounds.xml");
    if (!root)
        return;
    if (!root->NameIs("AllSounds")) {
        Log().WriteLevel(1, "Warning: AllSounds.xml was not loaded -- root must be named\"AllSounds\".");
        return;
    }
    for (const enXml* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs("Sound")) {
            Log().WriteLevel(1, "Warning: AllSounds.xml\\AllSounds contains wrong tag: \"%s\".",
                             child->GetName().c_str());
            continue;
        }
        tSoundEntry entry;
        if (!child->GetStringAttribute("Name", entry.name)) {
            Log().WriteLevel(1, "Warning: AllSounds.xml\\AllSounds\\Sound has no \"Name\" attribute.");
            continue;
        }
        if (!child->GetStringAttribute("FileName", entry.fileName)) {
            Log().WriteLevel(1, "Warning: AllSounds.xml\\AllSounds\\Sound has no \"FileName\" attribute.");
            continue;
        }
        // Names compare with EqualsNoCase, so with Boom listed before BOOM the first entry is kept
        // and the second skipped.
        bool duplicate = false;
        for (const tSoundEntry& existing : m_sounds)
            duplicate = duplicate || EqualsNoCase(existing.name, entry.name);
        if (duplicate) {
            Log().WriteLevel(1,
                             "Warning: AllSounds.xml\\AllSounds\\Sound has duplicated \"Name\" attribute -- "
                             "skipping (using first one).");
            continue;
        }
        m_sounds.push_back(std::move(entry));
    }
}

std::unique_ptr<CSoundSample> CMusicManager::LoadSample(const std::string& fileName, bool logFailure) {
    const std::string path = GetModuleFolder() + "Sound\\" + fileName;
    if (FileExists(path)) {
        if (const Audio::Handle handle = Audio::LoadSample(path, kSamplePlaybacks)) {
            Log().WriteLevel(3, "Created Sound Sample from generic file: %s", path.c_str());
            return std::make_unique<CSoundSample>(handle);
        }
    }
    std::vector<uint8_t> bytes;
    if (CGroupFile::GetInstance().ReadFile(path, bytes)) {
        // The layer copies the bytes, so the memory image goes when this returns.
        if (const Audio::Handle handle =
                Audio::LoadSampleFromMemory(bytes.data(), bytes.size(), kSamplePlaybacks)) {
            Log().WriteLevel(3, "Created Sound Sample from grouped file: %s", path.c_str());
            return std::make_unique<CSoundSample>(handle);
        }
    }
    // GetSoundByName clears logFailure after the first failure, so a sound that stays missing does
    // not fill the log on every request.
    if (logFailure)
        Log().WriteLevel(1, "Failed to load Sound Sample from file: %s", path.c_str());
    return nullptr;
}

CSoundSample* CMusicManager::GetSoundByName(std::string_view name) {
    for (tSoundEntry& entry : m_sounds) {
        if (!EqualsNoCase(entry.name, name))
            continue;
        if (!entry.sample) {
            // Tried on every request, so a file dropped in later plays; logged once until then.
            entry.sample = LoadSample(entry.fileName, !entry.failureLogged);
            // Trace: the first failed request logs and sets the flag, later failures retry
            // silently, and a successful load clears it while the sample stays cached.
            entry.failureLogged = !entry.sample;
        }
        return entry.sample.get();
    }
    return nullptr;
}

CSoundChannel CMusicManager::PlaySoundByName(std::string_view name) {
    CSoundSample* sample = GetSoundByName(name);
    return sample ? sample->Play() : CSoundChannel();
}

void CMusicManager::PlaySoundList(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        PlaySoundByName(name);
}

Audio::Handle CMusicManager::OpenMusicStream(std::string_view fileName) {
    const std::string path = GetModuleFolder() + "Music\\" + std::string(fileName);
    if (FileExists(path)) {
        if (const Audio::Handle stream = Audio::CreateStream(path, 0, 0)) {
            Log().WriteLevel(3, "Created Music Stream from generic file: %s", path.c_str());
            return stream;
        }
    }
    CGroupFile& group = CGroupFile::GetInstance();
    uint32_t offset = 0;
    uint32_t size = 0;
    // Inside the group file the stream reads the group file itself from the located offset for the
    // located size; a zero offset or size counts as not found.
    if (group.IsOpen() && group.LocateFile(path, offset, size) && offset != 0 && size != 0) {
        if (const Audio::Handle stream = Audio::CreateStream(group.GetPath(), offset, size)) {
            Log().WriteLevel(3, "Created Music Stream from grouped file: %s", path.c_str());
            return stream;
        }
    }
    Log().WriteLevel(2, "Failed to create music stream by file %s", path.c_str());
    return 0;
}

void CMusicManager::FreeSlot(tMusicSlot& slot) {
    if (slot.stream)
        Audio::FreeStream(slot.stream);
    slot = tMusicSlot();
}

void CMusicManager::StartMusic(std::string_view fileName, eMusicSwitch kind) {
    if (fileName.empty()) {
        Log().WriteLevel(3, "Warning! Tried to creat Music Stream using empty filename. Skipping.");
        return;
    }
    const Audio::Handle stream = OpenMusicStream(fileName);
    if (!stream)
        return;
    // A switch still in progress ends at once: the outgoing music goes, the incoming is current.
    if (m_slots[1].stream) {
        // Example: a cross-fade from A to B is half done when C starts; A is freed, B becomes
        // current at its present volume, and C then fades in against B.
        Audio::FreeStream(m_slots[0].stream);
        m_slots[0] = m_slots[1];
        m_slots[1] = tMusicSlot();
    }
    const bool hadMusic = m_slots[0].stream != 0;
    // With no music playing, the new stream goes straight into slot 0 and nothing fades out;
    // otherwise it waits in slot 1.
    tMusicSlot& incoming = m_slots[hadMusic ? 1 : 0];
    const float volume = static_cast<float>(GetMusicVolume());
    switch (kind) {
    case eMusicSwitch::Instant:
        // Returns before the fade-out setup: slot 1 is empty after the step above, so the old
        // music stops at once and the new stream plays at the music volume right away.
        FreeSlot(m_slots[0]);
        m_slots[0] = tMusicSlot{stream, volume, volume, 0.0f, false, false};
        Audio::SetChannelVolume(stream, static_cast<int>(volume));
        Audio::PlayChannel(stream, true);
        return;
    case eMusicSwitch::CrossFade:
        incoming = tMusicSlot{stream, 0.0f, volume, kFadeStep, false, false};
        Audio::SetChannelVolume(stream, 0);
        Audio::PlayChannel(stream, true);
        break;
    case eMusicSwitch::ThroughSilence:
        incoming = tMusicSlot{stream, 0.0f, volume, kFadeStep, false, true};
        Audio::SetChannelVolume(stream, 0);
        // With old music playing, playback waits until SoundTick finds the old stream faded out;
        // with none, it starts now and only fades in.
        if (!hadMusic)
            Audio::PlayChannel(stream, true);
        break;
    }
    if (hadMusic) {
        m_slots[0].fTargetVolume = 0.0f;
        m_slots[0].fStep = -kFadeStep;
        m_slots[0].bFreeWhenDone = true;
    }
}

void CMusicManager::StopMusic() {
    FreeSlot(m_slots[0]);
    FreeSlot(m_slots[1]);
}

void CMusicManager::ApplyMusicVolume() {
    if (!m_slots[0].stream)
        return;
    m_slots[0].fVolume = static_cast<float>(GetMusicVolume());
    Audio::SetChannelVolume(m_slots[0].stream, GetMusicVolume());
}

void CMusicManager::FadeStep(tMusicSlot& slot) {
    // Snaps to the target once a step would pass it. Example: volume 3, target 0, step -5 gives 5
    // > 3, so the volume becomes 0, the step 0, and a slot marked to be freed releases its stream;
    // at volume 10 the same step just moves it to 5.
    if (std::fabs(slot.fStep) > std::fabs(slot.fVolume - slot.fTargetVolume)) {
        slot.fVolume = slot.fTargetVolume;
        slot.fStep = 0.0f;
        if (slot.bFreeWhenDone && slot.stream) {
            Audio::FreeStream(slot.stream);
            slot.stream = 0;
        }
    } else {
        slot.fVolume += slot.fStep;
    }
    // While silenced the stream plays at 0 but fVolume keeps moving, so fades still finish on
    // schedule.
    if (slot.stream)
        Audio::SetChannelVolume(slot.stream, Silenced() ? 0 : static_cast<int>(slot.fVolume));
}

void CMusicManager::SoundTick() {
    if (m_slots[0].stream) {
        FadeStep(m_slots[0]);
        if (!m_slots[0].stream) {
            // The old music has faded out: the next one becomes current.
            m_slots[0] = m_slots[1];
            m_slots[1] = tMusicSlot();
            // A ThroughSilence switch starts the new music only now, after the old one has gone
            // silent.
            if (m_slots[0].bWaitForSilence)
                Audio::PlayChannel(m_slots[0].stream, true);
            FadeStep(m_slots[0]);
        } else if (!m_slots[1].bWaitForSilence) {
            FadeStep(m_slots[1]);
        }
    }
    // Messages are handled after the fades, so a switch they start takes its first fade step on
    // the next tick.
    for (const tMessage& message : CMessagesBroker::GetInstance().GetCurrentMessages()) {
        if (message.type == eMessageType::MusicStart)
            HandleMusicStart(message.arguments);
        else if (message.type == eMessageType::MusicStop)
            StopMusic();
    }
}

void CMusicManager::HandleMusicStart(std::string_view arguments) {
    std::string_view pieces[2];
    int count = 0;
    size_t start = 0;
    // Splits on ',' or ';' and counts only non-empty pieces. Example: 'theme.ogg;;CrossFade' gives
    // theme.ogg and CrossFade with a count of 2, 'a,b,c' counts 3 and is rejected, and an empty
    // string counts 0.
    while (start <= arguments.size()) {
        const size_t end = std::min(arguments.find_first_of(",;", start), arguments.size());
        if (end > start) {
            if (count < 2)
                pieces[count] = arguments.substr(start, end - start);
            ++count;
        }
        start = end + 1;
    }
    if (count != 2) {
        Log().WriteLevel(2, "MusicStart message takes two arguments only: path and switch type. Got %i.",
                         count);
        return;
    }
    const struct {
        const char* name;
        eMusicSwitch kind;
    } kinds[] = {{"Instant", eMusicSwitch::Instant},
                 {"ThroughSilence", eMusicSwitch::ThroughSilence},
                 {"CrossFade", eMusicSwitch::CrossFade}};
    // The kind is matched with EqualsNoCase against the three names; the path piece goes to
    // StartMusic, which looks it up under the Music folder.
    for (const auto& k : kinds) {
        if (EqualsNoCase(pieces[1], k.name)) {
            StartMusic(pieces[0], k.kind);
            return;
        }
    }
    const std::string kindText(pieces[1]);
    Log().WriteLevel(
        2,
        "Unknown MusicStart message argument \"%s\". You can use Instant, ThroughSilence or CrossFade "
        "only.",
        kindText.c_str());
}
