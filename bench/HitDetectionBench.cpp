// Collision detection over a battle-sized world: 200 hit-group roots with four sub-entities each
// (1000 entities) around them, the player's side against the enemies, plus the mouse pass. Also counts the
// heap allocations of the steady state, which must be none.

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "data/Broker.h"
#include "data/Options.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"

namespace {
std::atomic<long> g_allocations{0};
} // namespace

// Replacement allocation functions that count; GCC takes the free() inside a replacement
// operator delete for a mismatch, which it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

struct World {
    std::vector<CEntity*> hitEntities;
    std::vector<CEntity*> activeEntities;

    World() {
        std::mt19937 random(12345);
        // The playing field; ships and parts of 0.4 to 1.6 units.
        std::uniform_real_distribution<float> x(-12.0f, 12.0f), y(-35.0f, 2.0f), z(-3.0f, 3.0f),
            size(0.2f, 0.8f), offset(-1.0f, 1.0f);
        for (int root = 0; root < 200; ++root) {
            const bool player = root % 5 == 0;
            CEntity* parent = nullptr;
            // A ship and its parts, close together.
            const Vec3 home{x(random), y(random), z(random)};
            for (int part = 0; part < 5; ++part) {
                auto* entity = new CEntity();
                entity->ownHitGroups =
                    player ? HitGroup::Zevezodoz | HitGroup::ZevezodozLaser : HitGroup::Enemy;
                entity->collideHitGroups =
                    player ? HitGroup::Enemy | HitGroup::EnemyLaser : HitGroup::Zevezodoz;
                const Vec3 centre = home + Vec3{offset(random), offset(random), offset(random)};
                const float half = size(random);
                entity->worldBox = {centre - Vec3{half, half, half}, centre + Vec3{half, half, half}};
                if (parent)
                    parent->AddChild(entity);
                else
                    parent = entity;
                hitEntities.push_back(entity);
                activeEntities.push_back(entity);
            }
        }
        CBroker& broker = CBroker::GetInstance();
        broker.SetBoolSubParameter("Mouse\\bVisible", true);
        broker.SetFloatSubParameter("Mouse\\fXPosition", 320.0f);
        broker.SetFloatSubParameter("Mouse\\fYPosition", 240.0f);
    }
};

void BM_DetectHits(benchmark::State& state) {
    // As the game runs: hit lines (level 3) are not written.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 1;
    static World world;
    enHitManager& hits = enHitManager::GetInstance();
    // Warm up: the records array reaches its working size.
    hits.DetectHits(world.hitEntities);
    hits.DetectMouseHits(world.activeEntities);
    const long before = g_allocations.load();
    for (auto _ : state) {
        hits.DetectHits(world.hitEntities);
        hits.DetectMouseHits(world.activeEntities);
        benchmark::DoNotOptimize(hits.GetHits().data());
    }
    const long allocations = g_allocations.load() - before;
    state.counters["hits"] = static_cast<double>(hits.GetHits().size());
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["detections_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetectHits)->Unit(benchmark::kMicrosecond);

} // namespace
