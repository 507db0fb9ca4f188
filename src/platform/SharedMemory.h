#pragma once

// A named block of memory another process can map (POSIX shared memory). The block exists
// while this object lives; the name is removed again on destruction.

#include <cstddef>
#include <string>

class CSharedMemory {
public:
    CSharedMemory() = default;
    ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Creates the block (a fresh one: an older block of the same name is replaced), maps it
    // read-write and zeroes it. False, with nothing left behind, on any failure.
    [[nodiscard]] bool Create(const std::string& name, size_t size);
    void Close();

    [[nodiscard]] void* GetData() const noexcept { return m_data; }
    [[nodiscard]] size_t GetSize() const noexcept { return m_size; }
    // The host name of the block ("/" + name), as other processes open it.
    [[nodiscard]] const std::string& GetHostName() const noexcept { return m_hostName; }

private:
    std::string m_hostName;
    void* m_data = nullptr;
    size_t m_size = 0;
};
