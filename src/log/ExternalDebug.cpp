/*
 * Names a shared-memory block after the process id and, on Start, checks that the viewer
 * executable exists, creates the block of kCapacity entries of kEntrySize bytes, launches the
 * viewer detached with the block name and process id on its command line, then writes entry 0.
 * GetBlock returns the block only once Start has succeeded, so callers get nullptr before that and
 * after any failure.
 */
#include "log/ExternalDebug.h"

#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

namespace {
constexpr const char* kViewerName = "VLDebug.exe";
}

CExternalDebug::CExternalDebug() : m_memory(std::make_unique<CSharedMemory>()) {
    char name[32];
    // The id is printed as hex: id 4660 gives "ExternalDebug1234". The 13-character prefix plus 8
    // hex digits and the terminator fit in 32 bytes.
    std::snprintf(name, sizeof name, "ExternalDebug%x", Clock::ProcessId());
    m_name = name;
}

CExternalDebug::~CExternalDebug() = default;

const uint8_t* CExternalDebug::GetBlock() const noexcept {
    return m_started ? static_cast<const uint8_t*>(m_memory->GetData()) : nullptr;
}

bool CExternalDebug::Start() {
    if (m_started)
        return true;
    if (!FileSystem::Exists(kViewerName))
        return false;
    if (!m_memory->Create(m_name, static_cast<size_t>(kCapacity) * kEntrySize))
        return false;

    char commandLine[64];
    std::snprintf(commandLine, sizeof commandLine, " %s %x", m_name.c_str(), Clock::ProcessId());
    // The viewer is found by its exact name first, else by a case-folded match.
    const std::string program = FileSystem::ToHostPath(FileSystem::GetCurrentFolder() + "\\" + kViewerName);
    if (!Process::StartDetached(program, Process::SplitCommandLine(commandLine))) {
        // Closing the block here leaves m_started false and nothing shared.
        m_memory->Close();
        return false;
    }

    // Entry 0 is written only after the launch succeeded. The text and its terminator go at offset
    // 0 and the int32 at offset kTextSize (100).
    auto* entry = static_cast<uint8_t*>(m_memory->GetData());
    std::memcpy(entry, "Counter", sizeof "Counter");
    const int32_t one = 1;
    std::memcpy(entry + kTextSize, &one, sizeof one);
    m_started = true;
    return true;
}
