#pragma once

// Levels: lists of eggs (spawn points) that scroll along +Y every tick and hatch into entities
// when their bounding sphere reaches the far edge of the visible field. Besides the episode's
// eggs every world has a looping scenery list (ground, fog) and a slow planet list. The camera
// is fixed: the visible field lies between two planes through the line Y = 10, Z = 25, the far
// one of slope 2 and the near one of slope 0.2 (at Z = 0, Y runs from -40 to 5).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Box3.h"
#include "core/Math.h"
#include "core/Singleton.h"

class CEntity;
class CMesh;
class RenderDevice;
struct tXmlName;

// One spawn point, copied by value.
struct tEgg {
    const tXmlName* entityName = nullptr; // interned; nullptr when the egg names none
    std::string bonus;                    // bonus entity names, "," or ";" separated
    Vec3 position;
    Vec3 rotation; // degrees about X, Y, Z
    Box3 bounds;   // of the entity definition, asked for at load time
    float radius = 0.0f;
    float trigger = 0.0f; // the egg hatches once position.y passes it

    // Greater than 0 from the tick the egg hatches.
    [[nodiscard]] float Key() const noexcept { return position.y - trigger; }
};

// Eggs in order of descending key (the next to hatch first). Hatched eggs leave the front; a
// looping list instead puts each hatched egg back at the end, lowered by the span, so the list
// repeats for ever. Stored as a ring so that neither way moves or allocates anything.
class tEggList {
public:
    explicit tEggList(bool looping) noexcept : m_looping(looping) {}

    void Clear() noexcept;
    // Appends in load order; Sort() puts the list in key order afterwards.
    void Append(tEgg egg) { m_eggs.push_back(std::move(egg)); }
    // Sorts by descending key and measures the span (largest key minus smallest).
    void Sort();
    // Moves every egg by `step` along Y and hatches those past their trigger, the first first.
    // A looping list hatches each egg at most once per call.
    void AdvanceAndHatch(float step);

    [[nodiscard]] bool IsEmpty() const noexcept { return m_count == 0; }
    [[nodiscard]] size_t GetCount() const noexcept { return m_count; }
    // The i-th egg from the front (0 = the next to hatch).
    [[nodiscard]] const tEgg& GetEgg(size_t i) const noexcept { return m_eggs[(m_head + i) % m_eggs.size()]; }
    [[nodiscard]] float GetSpan() const noexcept { return m_span; }
    [[nodiscard]] bool IsLooping() const noexcept { return m_looping; }

private:
    std::vector<tEgg> m_eggs;
    size_t m_head = 0;
    size_t m_count = 0;
    float m_span = 0.0f;
    bool m_looping;
};

class CLevelManager : public tmSingleton<CLevelManager> {
public:
    static constexpr float kFarPlaneFactor = 0.894427f; // sin(atan 2)
    static constexpr float kFarPlaneSlope = 2.0f;
    static constexpr float kNearPlaneFactor = 0.196116f; // sin(atan 0.2)
    static constexpr float kNearPlaneSlope = 0.2f;

    CLevelManager();
    ~CLevelManager();
    CLevelManager(const CLevelManager&) = delete;
    CLevelManager& operator=(const CLevelManager&) = delete;

    // Loads episode `episode` of world `world` ("e%il%i.xml") and, when the world changes, its
    // scenery ("e%iland_fog.xml", "e%iland_planets.xml"), all under "Levels\". Either number may
    // be -1 to skip that part. True when the episode's list loaded (meaningful only when an
    // episode was given); a scenery or planet list that cannot be read is logged and left empty.
    bool LoadLevel(int world, int episode);
    // Drops the eggs of all three lists and forgets the loaded world's scenery.
    void ResetEggs() noexcept;
    // Drops the episode's eggs only.
    void ClearLevel() noexcept;
    // Once per game tick: scenery always, planets and episode eggs only while the game runs.
    void Tick();
    // The episode's eggs have all hatched (its entities may still be alive).
    [[nodiscard]] bool IsLevelFinished() const noexcept { return m_episode.IsEmpty(); }
    // Draws every egg as a translucent yellow sphere of its radius (a debugging aid).
    void RenderEggs(RenderDevice& device);

    // A sphere at `point` of `radius` touches the visible field (with a margin of the radius).
    [[nodiscard]] static bool IsInsideLevelZone(const Vec3& point, float radius) noexcept;
    // The entity, its model's sphere or any of its children touches the visible field; with
    // `matrix` its world transform is taken through that matrix first.
    [[nodiscard]] static bool IsEntityInsideLevelZone(const CEntity& entity, const Matrix4* matrix = nullptr);
    // The entity is where enemies may fire: 2 >= y >= -35, within a width growing from 30 to 58.
    [[nodiscard]] static bool IsEntityInsideShootingZone(const CEntity& entity) noexcept;

    // The hatch threshold of an egg at depth `z` whose sphere has `radius`.
    [[nodiscard]] static float ComputeTrigger(float z, float radius) noexcept;

    [[nodiscard]] const tEggList& GetSceneryList() const noexcept { return m_scenery; }
    [[nodiscard]] const tEggList& GetPlanetList() const noexcept { return m_planets; }
    [[nodiscard]] const tEggList& GetEpisodeList() const noexcept { return m_episode; }
    [[nodiscard]] int GetLoadedWorld() const noexcept { return m_loadedWorld; }

private:
    // Eggs that can never hatch when the list moves by `step` a tick are refused with a line.
    bool LoadList(tEggList& list, std::string_view fileName, float step);
    [[nodiscard]] static bool CanHatch(const tEgg& egg, float step) noexcept;
    // Every definition of the episode is made once per run before it is needed, so the first
    // hatch of a kind does not stall the game.
    void WarmUp();
    // The egg sphere is made once a device is there (on the first level load, else the first draw).
    bool EnsureSphereMesh(RenderDevice* device);

    tEggList m_scenery{true};
    tEggList m_planets{false};
    tEggList m_episode{false};
    int m_loadedWorld = -1;
    std::vector<const tXmlName*> m_warmedUp;
    std::unique_ptr<CMesh> m_sphere;
};

// Creates the entity of one egg, placed at the egg, with its bonus; false when it could not be
// made (the egg is spent all the same).
bool HatchEgg(const tEgg& egg);
