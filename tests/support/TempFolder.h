#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Also serves as a game folder: PointGameHere() makes it the folder of the
// executable and the per-user data root for the engine.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Host path, no trailing slash.
    [[nodiscard]] const std::string& Host() const { return m_host; }
    // Engine path (Z:\...), no trailing backslash.
    [[nodiscard]] std::string Engine() const;
    // Host path of a relative file ("Sound/a.wav"); folders are created as needed.
    [[nodiscard]] std::string HostFile(const std::string& relative) const;
    void WriteText(const std::string& relative, const std::string& text) const;
    void WriteBytes(const std::string& relative, const void* data, size_t size) const;
    [[nodiscard]] std::string ReadText(const std::string& relative) const;
    [[nodiscard]] bool Has(const std::string& relative) const;

    // Executable folder = this folder, per-user data root = <this>/user; undone on destruction.
    void PointGameHere() const;

private:
    std::string m_host;
};
