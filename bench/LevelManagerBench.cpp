// Levels: loading an episode of 1023 eggs, the level tick over it with a looping scenery list
// that hatches every tick, and one hatch against the entity manager's own spawn with a
// placement. Counts the heap allocations of the tick (must be none) and what a hatch adds to
// the spawn it makes (must be nothing).

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "data/Options.h"
#include "data/Xml.h"
#include "entities/EntityManager.h"
#include "game/LevelManager.h"
#include "platform/FileSystem.h"

namespace {
std::atomic<long> g_allocations{0};
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kEggs = 1023;
constexpr int kKinds = 8;

// A game folder under the system's temporary folder with eight kinds of entity, an episode of
// 1023 eggs spread far behind the field (none hatches while measured) and a looping scenery list
// of eggs past their trigger, whose kind is not in the catalogue: they hatch every tick and make
// nothing, so the tick measures the lists alone.
class LevelFolder {
public:
    LevelFolder() {
        m_host =
            std::filesystem::temp_directory_path() /
            ("vl_level_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(m_host);
        const std::string engine = FileSystem::FromHostPath(m_host.string());
        FileSystem::OverrideExecutableFolder(engine);

        enXml catalogue("AllEntities");
        for (int i = 0; i < kKinds; ++i) {
            const std::string name = "Kind" + std::to_string(i);
            enXml* row = catalogue.AddChild("Entity");
            row->SetAttribute("Name", name);
            row->SetAttribute("FileName", name + ".xml");
        }
        FileSystem::CreateFolders(engine + "\\Entities");
        FileSystem::CreateFolders(engine + "\\Levels");
        for (int i = 0; i < kKinds; ++i) {
            enXml entity("Entity");
            entity.SetAttribute("Name", "Kind" + std::to_string(i));
            entity.AddChild("AIList");
            entity.SaveToFile(engine + "\\Entities\\Kind" + std::to_string(i) + ".xml");
        }
        catalogue.SaveToFile(engine + "\\AllEntities.xml");

        WriteLevel(
            engine + "\\Levels\\e1l1.xml", kEggs, [](int i) { return "Kind" + std::to_string(i % kKinds); },
            -5000.0f, 4.0f);
        WriteLevel(
            engine + "\\Levels\\e1land_fog.xml", 64, [](int) { return std::string("Unlisted"); }, -39.0f,
            0.0f);
        WriteLevel(
            engine + "\\Levels\\e1land_planets.xml", 16, [](int) { return std::string("Unlisted"); },
            -5000.0f, 10.0f);
    }
    ~LevelFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
    }

private:
    template <class NameOf>
    static void WriteLevel(const std::string& path, int count, NameOf nameOf, float y, float dy) {
        enXml level("Level");
        enXml* eggs = level.AddChild("EggList");
        for (int i = 0; i < count; ++i) {
            enXml* egg = eggs->AddChild("Egg");
            egg->SetAttribute("sEntityName", nameOf(i));
            egg->SetVector3Attribute("p3Position", Vec3{static_cast<float>(i % 30 - 15), y - dy * i, 0.0f});
            egg->SetVector3Attribute("p3Rotation", Vec3{0.0f, 0.0f, static_cast<float>(i % 360)});
        }
        level.SaveToFile(path);
    }

    std::filesystem::path m_host;
};

void BM_LoadLevel1023Eggs(benchmark::State& state) {
    LevelFolder folder;
    CGlobalOptions::GetInstance().iDebugInfoLevel = 0;
    CLevelManager& levels = CLevelManager::GetInstance();
    // The first load parses the file and warms up the kinds; later loads read the cached tree.
    const auto start = std::chrono::steady_clock::now();
    (void)levels.LoadLevel(1, 1);
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        benchmark::DoNotOptimize(levels.LoadLevel(1, 1));
    state.counters["eggs"] = static_cast<double>(levels.GetEpisodeList().GetCount());
    state.counters["first_load_ms"] = firstMs;
    CLevelManager::DestroyInstance();
    enEntityManager::DestroyInstance();
}
BENCHMARK(BM_LoadLevel1023Eggs)->Unit(benchmark::kMicrosecond);

void BM_LevelTick(benchmark::State& state) {
    LevelFolder folder;
    CGlobalOptions::GetInstance().iDebugInfoLevel = 0;
    CLevelManager& levels = CLevelManager::GetInstance();
    (void)levels.LoadLevel(1, 1);
    levels.Tick();
    const long before = g_allocations.load();
    for (auto _ : state)
        levels.Tick();
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.counters["eggs"] =
        static_cast<double>(levels.GetEpisodeList().GetCount() + levels.GetSceneryList().GetCount() +
                            levels.GetPlanetList().GetCount());
    state.counters["scenery_hatches_per_tick"] = static_cast<double>(levels.GetSceneryList().GetCount());
    CLevelManager::DestroyInstance();
    enEntityManager::DestroyInstance();
}
// A fixed count, so that the episode's eggs (the nearest 4960 units away) never reach the field.
BENCHMARK(BM_LevelTick)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Allocations of hatching one egg beside those of the entity manager making the same entity at
// the same placement: equal counts mean the egg code itself costs the heap nothing.
void BM_HatchAgainstSpawn(benchmark::State& state) {
    LevelFolder folder;
    CGlobalOptions::GetInstance().iDebugInfoLevel = 0;
    enEntityManager& manager = enEntityManager::GetInstance();
    CLevelManager& levels = CLevelManager::GetInstance();
    (void)levels.LoadLevel(1, 1);
    const tEgg egg = levels.GetEpisodeList().GetEgg(0);
    long hatchAllocations = 0;
    long spawnAllocations = 0;
    const Matrix4 placement = Matrix4::Translation(egg.position);
    for (auto _ : state) {
        long before = g_allocations.load();
        benchmark::DoNotOptimize(HatchEgg(egg));
        hatchAllocations += g_allocations.load() - before;
        state.PauseTiming();
        manager.DeleteAllEntities();
        before = g_allocations.load();
        benchmark::DoNotOptimize(manager.CreateEntityByNameAt(egg.entityName->text, placement, false));
        spawnAllocations += g_allocations.load() - before;
        manager.DeleteAllEntities();
        state.ResumeTiming();
    }
    const auto perHatch = static_cast<double>(state.iterations());
    state.counters["hatch_allocations"] = static_cast<double>(hatchAllocations) / perHatch;
    state.counters["spawn_allocations"] = static_cast<double>(spawnAllocations) / perHatch;
    CLevelManager::DestroyInstance();
    enEntityManager::DestroyInstance();
}
BENCHMARK(BM_HatchAgainstSpawn)->Unit(benchmark::kMicrosecond);

} // namespace
