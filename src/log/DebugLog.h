#pragma once

// The game's only diagnostic channel: numbered, time-stamped lines appended to rotating files
// "\DebugLogs\Debug%.4i.log" under the folder of the executable (or the user's state folder
// when the game folder is read-only), 1000 lines a file.

#include "core/Singleton.h"

#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define VL_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define VL_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

class CDebugLog : public tmSingleton<CDebugLog> {
public:
    // Creation deletes the previous run's Debug*.log files; the folder itself is made by the
    // application frame at startup.
    CDebugLog();

    // Writes whatever the level filter says (start and end of a run, failures that must be seen).
    void Write(const char* format, ...) VL_PRINTF_FORMAT(2, 3);
    // Writes only when `level` <= the global option iDebugInfoLevel; a dropped line takes no number.
    void WriteLevel(int level, const char* format, ...) VL_PRINTF_FORMAT(3, 4);

    // The log sits below the data layer, so the option that filters it is read through this
    // function, which the global options install; without one only level-1 lines are written.
    using LevelSource = int (*)();
    static void SetLevelSource(LevelSource source) noexcept;

    [[nodiscard]] int GetEntryCount() const noexcept { return m_entryCount; }
    [[nodiscard]] int GetFileIndex() const noexcept { return m_fileIndex; }
    [[nodiscard]] const std::string& GetFilePath() const noexcept { return m_filePath; }
    // "<folder of the executable>\DebugLogs"; when that folder cannot be written (an installed
    // game), "<user state folder>\DebugLogs" ($XDG_STATE_HOME/VoidLancer/DebugLogs).
    [[nodiscard]] static std::string GetLogFolder();

private:
    void WriteFormatted(const char* format, va_list args) VL_PRINTF_FORMAT(2, 0);
    void MakeFilePath();

    int m_entryCount = 0;
    int m_fileIndex = 0;
    std::string m_filePath;
};
