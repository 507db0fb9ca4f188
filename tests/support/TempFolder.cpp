/*
 * Creates a unique folder on construction and removes it with its contents on destruction. Every
 * path is made relative to that host path. Its helpers read and write files there, creating
 * folders as needed, and PointGameHere sets the engine's folder overrides that the destructor
 * clears.
 */
#include "support/TempFolder.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace stdfs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (stdfs::temp_directory_path() / "vltestXXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_host = pattern;
}

TempFolder::~TempFolder() {
    // The overrides are cleared even if this folder never called PointGameHere. Destroying any
    // TempFolder therefore undoes overrides that another one set.
    FileSystem::OverrideExecutableFolder("");
    FileSystem::OverrideUserDataFolder("");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing, and the error is ignored.
    stdfs::remove_all(m_host, ec);
}

std::string TempFolder::Engine() const { return FileSystem::FromHostPath(m_host); }

std::string TempFolder::HostFile(const std::string& relative) const {
    stdfs::path p = stdfs::path(m_host) / relative;
    // For "Sound/a.wav" this creates Sound, then returns the full path.
    stdfs::create_directories(p.parent_path());
    return p.string();
}

void TempFolder::WriteText(const std::string& relative, const std::string& text) const {
    WriteBytes(relative, text.data(), text.size());
}

void TempFolder::WriteBytes(const std::string& relative, const void* data, size_t size) const {
    // trunc replaces any earlier content, and write errors are not reported.
    std::ofstream out(HostFile(relative), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string TempFolder::ReadText(const std::string& relative) const {
    std::ifstream in(stdfs::path(m_host) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempFolder::Has(const std::string& relative) const { return stdfs::exists(stdfs::path(m_host) / relative); }

void TempFolder::PointGameHere() const {
    FileSystem::OverrideExecutableFolder(Engine());
    stdfs::create_directories(stdfs::path(m_host) / "user");
    // The engine path is joined with a backslash, its own separator.
    FileSystem::OverrideUserDataFolder(Engine() + "\\user");
}
