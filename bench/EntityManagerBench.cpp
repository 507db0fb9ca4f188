// One entity-manager tick over a battle-sized world: 200 hit-group roots with four moving parts
// each (1000 entities), every root swinging through the field, the parts circling their root.
// Counts the heap allocations of the steady state, which must be none.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "data/Options.h"
#include "data/Xml.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"

namespace {
std::atomic<long> g_allocations{0};
} // namespace

// Out of line, so that the compiler does not pair the inlined malloc/free with the built-in
// operator new and warn.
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

std::unique_ptr<enXml> EntityTree(const std::string& name, const std::string& group,
                                  const std::string& collide, const std::string& aiName,
                                  const std::string& aiAttribute, const std::string& aiValue) {
    auto root = std::make_unique<enXml>("Entity");
    root->SetAttribute("Name", name);
    root->SetAttribute("sHitGroup", group);
    root->SetAttribute("sHitsWith", collide);
    enXml* prefix = root->AddChild("AIList")->AddChild("PrefixAIList");
    enXml* move = prefix->AddChild("AI");
    move->SetAttribute("Name", aiName);
    move->SetAttribute(aiAttribute, aiValue);
    prefix->AddChild("AI")->SetAttribute("Name", "CAIRotateZ");
    return root;
}

// Unit boxes stand in for the models' boxes.
constexpr Box3 kUnitBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};

// Every fifth root is a player laser, the others enemies, spread over the pong box.
void BuildWorld() {
    const auto part = EntityTree("Part", "Enemy", "Zevezodoz Laser", "CAIMoveSinX", "fAmplitude", "1.5");
    for (int i = 0; i < 200; ++i) {
        const bool laser = i % 5 == 0;
        const auto tree = laser ? EntityTree("Laser", "Zevezodoz Laser", "Enemy", "CAIVolumePingPong",
                                             "p3InitialSpeedVector", "-0.04,0.05,0.02")
                                : EntityTree("Enemy", "Enemy", "Zevezodoz,Zevezodoz Laser",
                                             "CAIVolumePingPong", "p3InitialSpeedVector", "0.05,0.03,0.01");
        tree->FindNode("AIList\\PrefixAIList\\AI")
            ->SetAttribute("p3InitialPosition",
                           std::to_string(i % 40 - 20) + "," + std::to_string(i % 20 - 10) + ",5");
        auto* root = new CVLEntity();
        (void)root->InitFromXml(*tree);
        root->localBox = kUnitBox;
        for (int p = 0; p < 4; ++p) {
            auto* child = new CVLEntity();
            (void)child->InitFromXml(*part);
            child->localBox = kUnitBox;
            root->AddChild(child);
        }
    }
}

void BM_EntityManagerTick(benchmark::State& state) {
    CGlobalOptions::GetInstance().iDebugInfoLevel = 1;
    BuildWorld();
    enEntityManager& manager = enEntityManager::GetInstance();
    // Warm up: the new entities become active and every list reaches its working size.
    for (int i = 0; i < 60; ++i)
        manager.Tick();
    const long before = g_allocations.load();
    for (auto _ : state)
        manager.Tick();
    const long allocations = g_allocations.load() - before;
    state.counters["entities"] = static_cast<double>(manager.GetActiveEntities().size());
    state.counters["hit_roots"] = 200;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    manager.DeleteAllEntities();
}
BENCHMARK(BM_EntityManagerTick)->Unit(benchmark::kMicrosecond);

} // namespace
