#pragma once

// Shares one loaded X file among every model that names it, and keeps the bounding boxes of X
// files in two metrics files under the folder of the executable ("Models\XFilesMetrics.xml" for
// loose files, "Models\GrpXFilesMetrics.xml" for files in the group file), so that entity types
// can be sized without loading their geometry. The metrics are brought up to date at creation
// and written back at destruction. A read-only game folder (an installed game) keeps the two
// files in the user's cache folder instead.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Box3.h"
#include "core/Singleton.h"

class CD3DFile;
class RenderDevice;
class enXml;

struct CXModelCacheItem {
    std::string path; // normalised full path
    std::unique_ptr<CD3DFile> file;
    uint32_t hash = 0;
};

class CXModelManager : public tmSingleton<CXModelManager> {
public:
    CXModelManager();
    virtual ~CXModelManager();
    CXModelManager(const CXModelManager&) = delete;
    CXModelManager& operator=(const CXModelManager&) = delete;

    // The X file at `path` (made full against the folder of the executable). Cachable files are
    // shared and owned by the manager; otherwise `owned` receives a private copy (and the result
    // points at it). Null when the file cannot be loaded.
    [[nodiscard]] CD3DFile* GetModelByFileName(std::string_view path, bool cachable,
                                               std::unique_ptr<CD3DFile>* owned = nullptr);
    // The file's box from the metrics cache, measured (and recorded) when missing or out of date.
    [[nodiscard]] Box3 GetModelMetrics(std::string_view path);

    // The device that loads textures and device meshes of files loaded from now on; not owned.
    void SetDevice(RenderDevice* device) noexcept { m_device = device; }
    void RestoreDeviceObjects(RenderDevice& device);
    void InvalidateDeviceObjects();

    [[nodiscard]] const std::list<CXModelCacheItem>& GetItems() const noexcept { return m_items; }
    [[nodiscard]] const enXml& GetGenericMetrics() const noexcept { return *m_genericMetrics; }
    [[nodiscard]] const enXml& GetGroupedMetrics() const noexcept { return *m_groupedMetrics; }

private:
    [[nodiscard]] std::unique_ptr<CD3DFile> Load(const std::string& fullPath);
    [[nodiscard]] Box3 GenericMetrics(const std::string& path);
    [[nodiscard]] Box3 GroupedMetrics(const std::string& path);
    [[nodiscard]] Box3 Lookup(enXml& tree, const std::string& path, const std::string& time, bool grouped,
                              const std::vector<uint8_t>* bytes);

    std::list<CXModelCacheItem> m_items; // most recently used first
    std::unique_ptr<enXml> m_genericMetrics;
    std::unique_ptr<enXml> m_groupedMetrics;
    std::string m_metricsFolder; // ends with a backslash
    std::string m_genericMetricsPath;
    std::string m_groupedMetricsPath;
    RenderDevice* m_device = nullptr;
};
