/*
 * Loads X models for rendering and keeps the bounding boxes of X files in two XML trees, one for
 * files on disk and one for files inside the group file. A model is read from disk when the file
 * exists there, else from the group file. Cachable models stay in m_items, where a hit is moved to
 * the front, and follow device loss and restore. A box is found by file name and write time, and
 * is measured again without a device when no entry matches. The constructor loads both trees and
 * looks up every loose and grouped X file; the destructor writes both trees back.
 */
#include "render/XModelManager.h"

#include <ctime>

#include "core/Hash.h"
#include "data/BinaryXml.h"
#include "data/GroupFile.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "render/D3DFile.h"

namespace {

// Name of the root element of both metrics trees; a stored tree under any other root is discarded.
constexpr const char* kMetricsRoot = "XFilesMetrics";

// The write time as the C library's ctime prints it, without the line feed.
std::string TimeText(int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    const char* text = std::ctime(&t);
    // A null result from ctime becomes an empty text, the same value an unreadable write time
    // gives.
    std::string result = text ? text : "";
    while (!result.empty() && result.back() == '\n')
        result.pop_back();
    return result;
}

std::unique_ptr<enXml> LoadMetricsTree(const std::string& path) {
    std::vector<uint8_t> bytes;
    // The stored form sits beside the given path with its last three characters replaced:
    // "XFilesMetrics.xml" is read as "XFilesMetrics.lbm". A path shorter than three characters is
    // read unchanged.
    std::string binary = path;
    if (binary.size() >= 3)
        binary.replace(binary.size() - 3, 3, "lbm");
    // Saves killed before their rename leave temporaries that would otherwise pile up.
    FileSystem::RemoveStaleTemporaries(binary);
    // A missing or unreadable file, a parse failure or a different root name all end in an empty
    // tree, so every box is measured again on first use.
    if (FileSystem::ReadFile(binary, bytes)) {
        std::unique_ptr<enXml> tree = ParseBinaryXml(bytes.data(), bytes.size());
        if (tree && tree->NameIs(kMetricsRoot))
            return tree;
    }
    return std::make_unique<enXml>(kMetricsRoot);
}

// "<game>\Models\", or the user's cache folder when the game folder is read-only (an installed
// game), so the measured boxes are kept from one run to the next either way.
std::string MetricsFolder() {
    // Both branches end in a backslash, which the constructor relies on when it appends the two
    // file names.
    if (FileSystem::IsWritableFolder(FileSystem::GetExecutableFolder()))
        return GetModuleFolder() + "Models\\";
    return FileSystem::GetUserCacheFolder() + "\\";
}

// True for names of three or more characters ending in ".x" or ".X": "a.x" passes, while ".x"
// alone and "a.xml" do not.
bool EndsWithX(std::string_view name) {
    return name.size() > 2 && name[name.size() - 2] == '.' && (name.back() == 'x' || name.back() == 'X');
}

} // namespace

// The paths are set before either tree is loaded, and each tree is loaded before its files are
// looked up, because the lookups add the entries they measure to that tree. The returned boxes are
// dropped: the calls only bring the cache up to date.
CXModelManager::CXModelManager() {
    const std::string folder = GetModuleFolder();
    m_metricsFolder = MetricsFolder();
    m_genericMetricsPath = m_metricsFolder + "XFilesMetrics.xml";
    m_groupedMetricsPath = m_metricsFolder + "GrpXFilesMetrics.xml";

    m_genericMetrics = LoadMetricsTree(m_genericMetricsPath);
    CFileEnumerator loose;
    for (const std::string& file : loose.Enumerate(folder + "Models", "*.x", true))
        (void)GenericMetrics(file);

    m_groupedMetrics = LoadMetricsTree(m_groupedMetricsPath);
    CGroupFile& group = CGroupFile::GetInstance();
    // Without an open group file or its models directory, only the loose files are covered.
    if (!group.IsOpen() || !group.GetRoot())
        return;
    const CGroupFile::tDirectory* models = group.GetRoot()->FindSubdirectory("models");
    if (!models)
        return;
    std::vector<std::string> grouped;
    // Only file entries whose path ends in ".x" are gathered during the walk; their boxes are
    // looked up afterwards, one by one.
    WalkGroupDirectory(*models, NormalisePath(folder + "models"), true,
                       [&grouped](const CGroupFile::tDirectory&, const CGroupFile::tFileEntry* entry,
                                  const std::string& path) {
                           if (entry && EndsWithX(path))
                               grouped.push_back(path);
                           return true;
                       });
    for (const std::string& file : grouped)
        (void)GroupedMetrics(file);
}

CXModelManager::~CXModelManager() {
    // A game whose models all sit in the group file has no loose "Models" folder yet.
    FileSystem::CreateFolders(m_metricsFolder);
    // Both trees are written whether or not anything changed during the run.
    m_genericMetrics->SaveToFile(m_genericMetricsPath);
    m_groupedMetrics->SaveToFile(m_groupedMetricsPath);
    // Cached models are released from the front, the most recently hit first.
    while (!m_items.empty())
        m_items.pop_front();
}

// Disk is tried first, and only when the file exists there. The same object is then reused for the
// group file, where an empty read counts as a failure. The file is created on m_device, which
// stays null until SetDevice or RestoreDeviceObjects is called.
std::unique_ptr<CD3DFile> CXModelManager::Load(const std::string& fullPath) {
    auto file = std::make_unique<CD3DFile>();
    CDebugLog& log = CDebugLog::GetInstance();
    if (FileSystem::Exists(fullPath) && DeviceSucceeded(file->CreateFromFile(m_device, fullPath))) {
        log.WriteLevel(3, "Created X-Model from generic file: %s", fullPath.c_str());
        return file;
    }
    std::vector<uint8_t> bytes;
    if (CGroupFile::GetInstance().ReadFile(fullPath, bytes) && !bytes.empty() &&
        DeviceSucceeded(file->CreateFromMemory(m_device, bytes.data(), bytes.size(), fullPath))) {
        log.WriteLevel(3, "Created X-Model from grouped file: %s", fullPath.c_str());
        return file;
    }
    log.Write("Failed to create X-Model: %s", fullPath.c_str());
    return nullptr;
}

// The key is the normalised full path, compared by hash first and then by text, so two spellings
// of one file share an entry. A hit is spliced to the front; a model loaded for the first time is
// appended at the back. A non-cachable request never looks in the cache and loads a fresh copy;
// without `owned`, that copy is destroyed at once and null is returned.
CD3DFile* CXModelManager::GetModelByFileName(std::string_view path, bool cachable,
                                             std::unique_ptr<CD3DFile>* owned) {
    const std::string given(path);
    const std::string fullPath = MakeFullPath(path);
    const std::string normalised = NormalisePath(fullPath);
    const uint32_t hash = HashString(normalised);
    CDebugLog& log = CDebugLog::GetInstance();
    if (cachable) {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->hash != hash || it->path != normalised)
                continue;
            log.WriteLevel(4, "GetModuleByFileName( \"%s\" ) -- cached.", given.c_str());
            m_items.splice(m_items.begin(), m_items, it);
            return m_items.front().file.get();
        }
    }
    std::unique_ptr<CD3DFile> file = Load(fullPath);
    if (!file)
        return nullptr;
    CD3DFile* result = file.get();
    if (!cachable) {
        if (!owned)
            return nullptr;
        *owned = std::move(file);
        return result;
    }
    m_items.push_back({normalised, std::move(file), hash});
    log.WriteLevel(3, "GetModelByFileName( \"%s\" ) -- first time.", given.c_str());
    return result;
}

// A file present on disk wins over a grouped file of the same path.
Box3 CXModelManager::GetModelMetrics(std::string_view path) {
    const std::string normalised = NormalisePath(MakeFullPath(path));
    return FileSystem::Exists(normalised) ? GenericMetrics(normalised) : GroupedMetrics(normalised);
}

Box3 CXModelManager::GenericMetrics(const std::string& path) {
    int64_t seconds = 0;
    // An unreadable write time gives an empty Time, which matches only entries stored with an
    // empty Time.
    const std::string time = FileSystem::LastWriteTime(path, seconds) ? TimeText(seconds) : std::string();
    return Lookup(*m_genericMetrics, path, time, false, nullptr);
}

// The time compared is the group file's own write time, so any change to the group file makes
// every grouped entry stale; each is measured again when next looked up. A path the group file
// cannot read gives kEmptyMeshBox and records nothing.
Box3 CXModelManager::GroupedMetrics(const std::string& path) {
    std::vector<uint8_t> bytes;
    CGroupFile& group = CGroupFile::GetInstance();
    if (!group.ReadFile(path, bytes))
        return kEmptyMeshBox;
    int64_t seconds = 0;
    const std::string time =
        FileSystem::LastWriteTime(group.GetPath(), seconds) ? TimeText(seconds) : std::string();
    return Lookup(*m_groupedMetrics, path, time, true, &bytes);
}

// A hit needs a Metrics child whose FileName and Time both equal the given ones and that holds a
// box; other children are skipped. On a miss the file is loaded from `bytes` when given, else from
// disk, and measured with an identity transform. A load failure returns kEmptyMeshBox without
// recording it, so the file is tried again next time.
Box3 CXModelManager::Lookup(enXml& tree, const std::string& path, const std::string& time, bool grouped,
                            const std::vector<uint8_t>* bytes) {
    for (const enXml* child = tree.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs("Metrics"))
            continue;
        std::string fileName, fileTime;
        Box3 box;
        if (child->GetStringSubParameter("FileName", fileName) && fileName == path &&
            child->GetStringSubParameter("Time", fileTime) && fileTime == time &&
            child->GetBox3SubParameter("b3BBox", box))
            return box;
    }
    CDebugLog::GetInstance().WriteLevel(3,
                                        grouped ? "Missing X-Files Mertics Cache with grouped file \"%s\"."
                                                : "Missing X-Files Mertics Cache with generic file \"%s\".",
                                        path.c_str());
    // Measured without a device: textures are not needed for a box.
    CD3DFile file;
    const DeviceResult loaded = bytes ? file.CreateFromMemory(nullptr, bytes->data(), bytes->size(), path)
                                      : file.CreateFromFile(nullptr, path);
    if (DeviceFailed(loaded))
        return kEmptyMeshBox;
    const Box3 box = file.GetBoundingBox(Matrix4::Identity());
    // Entries of earlier times of the same file are dead: without this the cache grows by one
    // entry per file every time the file (or the group file) changes.
    for (enXml* child = tree.GetFirstChild(); child;) {
        enXml* next = child->GetNextSibling();
        std::string fileName;
        if (child->NameIs("Metrics") && child->GetStringSubParameter("FileName", fileName) &&
            fileName == path) {
            child->Detach();
            delete child;
        }
        child = next;
    }
    // After a measurement the tree holds exactly one entry for this path, appended last.
    enXml* metrics = tree.AddChild("Metrics");
    metrics->SetStringSubParameter("FileName", path);
    metrics->SetStringSubParameter("Time", time);
    metrics->SetBox3SubParameter("b3BBox", box);
    return box;
}

// The device is kept for later loads as well as handed to every cached model.
void CXModelManager::RestoreDeviceObjects(RenderDevice& device) {
    m_device = &device;
    for (CXModelCacheItem& item : m_items)
        item.file->RestoreDeviceObjects(device);
}

void CXModelManager::InvalidateDeviceObjects() {
    for (CXModelCacheItem& item : m_items)
        item.file->InvalidateDeviceObjects();
}
