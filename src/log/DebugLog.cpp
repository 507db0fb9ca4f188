#include "log/DebugLog.h"

#include "platform/FileSystem.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// Where the highest written level comes from; lines above it are dropped without taking a number.
CDebugLog::LevelSource g_levelSource = nullptr;

int DebugInfoLevelLimit() { return g_levelSource ? g_levelSource() : 1; }

} // namespace

void CDebugLog::SetLevelSource(LevelSource source) noexcept {
    g_levelSource = source;
}

CDebugLog::CDebugLog() {
    FileSystem::DeleteMatching(GetLogFolder(), "debug*.log");
    MakeFilePath();
}

std::string CDebugLog::GetLogFolder() {
    // An installed game's folder is read-only and shared; its log then goes to the player's own
    // state folder rather than nowhere.
    const std::string gameFolder = FileSystem::GetExecutableFolder();
    if (FileSystem::IsWritableFolder(gameFolder))
        return gameFolder + "\\DebugLogs";
    return FileSystem::GetUserStateFolder() + "\\DebugLogs";
}

void CDebugLog::MakeFilePath() {
    char name[32];
    std::snprintf(name, sizeof name, "\\Debug%.4i.log", m_fileIndex);
    m_filePath = GetLogFolder() + name;
}

void CDebugLog::Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteFormatted(format, args);
    va_end(args);
}

void CDebugLog::WriteLevel(int level, const char* format, ...) {
    if (level > DebugInfoLevelLimit())
        return;
    va_list args;
    va_start(args, format);
    WriteFormatted(format, args);
    va_end(args);
}

void CDebugLog::WriteFormatted(const char* format, va_list args) {
    // Longer messages are cut at 1023 characters.
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);

    ++m_entryCount;
    if (m_entryCount / 1000 != m_fileIndex) {
        m_fileIndex = m_entryCount / 1000;
        MakeFilePath();
    }

    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);

    // Opened and closed per line so that a crash loses nothing already written; a file that
    // cannot be opened skips this line silently.
    FILE* f = FileSystem::Open(m_filePath, "a");
    if (!f)
        return;
    std::fprintf(f, "%04i (%02i:%02i:%02i.%03i): %s\n", m_entryCount, local.tm_hour, local.tm_min, local.tm_sec,
                 millis, message);
    std::fclose(f);
}
