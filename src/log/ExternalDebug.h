#pragma once

// Starts the external call-stack viewer "VLDebug.exe" (from the current folder) and shares a
// block of entries with it: 1000 entries of 104 bytes, a 100-byte zero-terminated text and a
// 32-bit integer each. Entry 0 is "Counter" = 1. The game runs normally without the viewer.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Singleton.h"

class CSharedMemory;

class CExternalDebug : public tmSingleton<CExternalDebug> {
public:
    static constexpr int kCapacity = 1000;
    static constexpr int kEntrySize = 104;
    static constexpr int kTextSize = 100;

    CExternalDebug();
    virtual ~CExternalDebug();

    // Called once at startup. False when the viewer is missing or the block or the process
    // cannot be made; nothing is left behind then.
    [[nodiscard]] bool Start();

    [[nodiscard]] bool IsStarted() const noexcept { return m_started; }
    // "ExternalDebug%x" with the process id.
    [[nodiscard]] const std::string& GetName() const noexcept { return m_name; }
    // The shared block while started, else nullptr.
    [[nodiscard]] const uint8_t* GetBlock() const noexcept;

private:
    bool m_started = false;
    std::string m_name;
    std::unique_ptr<CSharedMemory> m_memory;
};
