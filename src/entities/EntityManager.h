#pragma once

// The entity manager owns every entity: it keeps the catalogue of entity types
// ("AllEntities.xml"), creates entities from files, by catalogue name or by class, ticks the
// roots, removes killed entities at the end of its tick, finds collisions, renders in sort
// order and forwards device events. The engine asks for enEntityManager and gets the game's
// gaEntityManager.

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "core/Box3.h"
#include "core/Math.h"
#include "core/Singleton.h"
#include "entities/RenderSeam.h"

class CEntity;
class RenderDevice;

class enEntityManager : public tmSingletonGI<enEntityManager> {
public:
    struct EntityRecord {
        std::string Name;
        std::string FileName; // full path of the entity file
        Box3 box;             // cached box of the type; empty until asked for
        uint32_t hash;        // of the lower-cased name
    };

    // Loads the catalogue from the folder of the executable.
    enEntityManager();
    // Destroys all active entities, then the new ones, then the catalogue.
    ~enEntityManager() override;
    enEntityManager(const enEntityManager&) = delete;
    enEntityManager& operator=(const enEntityManager&) = delete;

    // The entity of the file at `path` (full path), or nothing.
    [[nodiscard]] virtual CEntity* CreateEntityFromFile(std::string_view path) = 0;
    // A plain CEntity for "CEntity", a CVLEntity for "" or "CVLEntity", else nothing.
    [[nodiscard]] virtual CEntity* CreateEntityByClassID(std::string_view classId) = 0;
    // The entity of a catalogue name (case ignored), or nothing.
    [[nodiscard]] virtual CEntity* CreateEntityByName(std::string_view name);
    // As CreateEntityByName, placed at `matrix` (flattened if asked) by a placement behaviour.
    [[nodiscard]] virtual CEntity* CreateEntityByNameAt(std::string_view name, const Matrix4& matrix,
                                                        bool flatten);

    // The catalogue names a type of this name (case ignored); asks quietly.
    [[nodiscard]] bool IsInCatalogue(std::string_view name) { return FindRecord(name) != nullptr; }
    // The cached box of a catalogue type, computed from its files on first use.
    [[nodiscard]] Box3 GetEntityBoxByName(std::string_view name);
    [[nodiscard]] CEntity* FindEntityByName(std::string_view name) const;
    [[nodiscard]] bool IsEntityPresent(const CEntity* entity) const;
    [[nodiscard]] bool IsEntityIdPresent(int32_t id) const;
    [[nodiscard]] bool IsInHitList(const CEntity* entity) const;
    [[nodiscard]] bool AnyEntityInGroups(uint32_t mask) const;
    // Whether a hit-point entity's whole object still has hit points.
    [[nodiscard]] bool IsAlive(CEntity* entity) const;
    // Damage through CVLEntity::ApplyDamage; false (logged) for other entities.
    bool ApplyDamage(CEntity* entity, int32_t damage, uint32_t attackerGroups);

    // Once per game tick: message delivery, activation, root ticks, removal, world boxes, hits.
    void Tick();
    // Draws every active entity in sort order (3D opaque near to far, 3D blended far to near,
    // then 2D by decreasing z); the list keeps that order for the next ticks.
    void RenderAll();
    // The same in two passes: the world (sorted, every 3D entity), then the screen's flat
    // entities (menus, HUD, texts), so that what is drawn between them (the shadows) lies
    // under the screen and never across a panel.
    void RenderWorld();
    void RenderScreen();
    void RenderAllShadows();
    // Puts the active entities in drawing order, as RenderWorld does first; the ticks that follow
    // walk them in that order, so a frame nobody sees still sorts.
    void SortForRendering();
    // Destroys every entity; the catalogue stays.
    void DeleteAllEntities();

    // Device events, forwarded to every entity's model; 0 on success, 1 when a model failed.
    // The device given at Init is the one entities draw with until Delete.
    int InitDeviceObjects(RenderDevice* device);
    int RestoreDeviceObjects();
    int InvalidateDeviceObjects();
    int DeleteDeviceObjects();
    [[nodiscard]] RenderDevice* GetDevice() const noexcept { return m_device; }

    // Writes the entity tree below `parent` (all roots for nullptr) into the log.
    void DumpEntities(const CEntity* parent, int depth) const;

    // Set by the game manager while the game is paused: pausable roots and children of plain
    // entities are not ticked meanwhile.
    void SetGamePaused(bool paused) noexcept { m_gamePaused = paused; }
    [[nodiscard]] bool IsGamePaused() const noexcept { return m_gamePaused; }

    [[nodiscard]] const std::list<EntityRecord>& GetRegistry() const noexcept { return registry; }
    [[nodiscard]] const std::vector<CEntity*>& GetActiveEntities() const noexcept { return activeEntities; }
    [[nodiscard]] const std::vector<CEntity*>& GetNewEntities() const noexcept { return newEntities; }
    [[nodiscard]] const std::vector<CEntity*>& GetHitEntities() const noexcept { return hitEntities; }
    [[nodiscard]] bool WasEntityKilled() const noexcept { return entityKilled; }

    // Sub-entity includes. An entity file is pushed while its "SubEntityList" is created; an
    // include of a file already pushed closes a ring (A -> A, A -> B -> A): it is logged at
    // level 1 and refused, so creation ends instead of recursing without limit.
    void PushIncludingFile(std::string_view path);
    void PopIncludingFile() noexcept;
    [[nodiscard]] bool RefuseRingInclude(std::string_view includer, std::string_view path) const;

    // Called by every entity's constructor, destructor and Kill.
    void RegisterNewEntity(CEntity* entity);
    void UnregisterEntity(CEntity* entity);
    void SetEntityKilled() noexcept { entityKilled = true; }

protected:
    // The record of a catalogue name (moved to the front), or nullptr.
    [[nodiscard]] EntityRecord* FindRecord(std::string_view name);

private:
    void LoadCatalogue();
    void RemoveKilled(std::vector<CEntity*>& list);
    // Tells the game's statistics of an enemy or an enemy shot entering play.
    static void CountEnteringFighter(const CEntity& entity);
    int ForwardDeviceEvent(eDeviceEvent event);
    [[nodiscard]] static std::string FindGeometryFile(const std::string& path);
    // `includers`: the files whose sub-entities are being measured, outermost first.
    [[nodiscard]] static Box3 ComputeEntityFileBox(const std::string& path,
                                                   std::vector<std::string>& includers);

    std::list<EntityRecord> registry;
    std::vector<CEntity*> activeEntities;
    std::vector<CEntity*> newEntities;
    std::vector<CEntity*> hitEntities;
    bool entityKilled = false;
    std::vector<std::string> m_includers; // include keys, outermost first

    // Work space of the render sort, kept so that sorting allocates only when the world grows.
    std::vector<CEntity*> m_sortScratch;
    // Index of the first flat screen entity in the last sorted order.
    size_t m_firstScreenEntity = 0;
    RenderDevice* m_device = nullptr;
    bool m_gamePaused = false;
};

class gaEntityManager : public tmSingletonGD<gaEntityManager, enEntityManager> {
public:
    gaEntityManager() = default;

    [[nodiscard]] CEntity* CreateEntityFromFile(std::string_view path) override;
    [[nodiscard]] CEntity* CreateEntityByClassID(std::string_view classId) override;
};
