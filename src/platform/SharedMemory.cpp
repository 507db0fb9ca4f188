/*
 * Creates a POSIX shared-memory object named "/" + name, sizes it, maps it read-write and zeroes
 * it. Close, which the destructor also runs, unmaps the block and removes the name. Each object
 * holds at most one block, and Create releases any earlier one first.
 */
#include "platform/SharedMemory.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

CSharedMemory::~CSharedMemory() {
    Close();
}

bool CSharedMemory::Create(const std::string& name, size_t size) {
    Close();
    // A slash is refused because the name gets its own leading "/".
    if (name.empty() || name.find('/') != std::string::npos || size == 0)
        return false;
    const std::string hostName = "/" + name;
    // Removes any stale block under this name so that the exclusive create below can succeed.
    shm_unlink(hostName.c_str());
    const int fd = shm_open(hostName.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0)
        return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        shm_unlink(hostName.c_str());
        return false;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd); // the mapping keeps the block alive
    if (data == MAP_FAILED) {
        shm_unlink(hostName.c_str());
        return false;
    }
    std::memset(data, 0, size);
    m_hostName = hostName;
    m_data = data;
    m_size = size;
    return true;
}

void CSharedMemory::Close() {
    if (m_data)
        munmap(m_data, m_size);
    if (!m_hostName.empty())
        shm_unlink(m_hostName.c_str());
    m_data = nullptr;
    m_size = 0;
    m_hostName.clear();
}
