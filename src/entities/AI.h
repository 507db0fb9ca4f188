#pragma once

// Behaviours (AIs): the small objects that move an entity, react to its hits and decide when it
// dies. Each is owned by one entity and ticked by it once per game tick.

#include <cstdint>

class CEntity;
class enXml;

class C_AI {
public:
    // Built by the engine for an entity it is making (the owner is known at once).
    explicit C_AI(CEntity* owner = nullptr) noexcept : entity(owner) {}
    // Built by the factory from an "AI" node: the owner is set by the caller afterwards, so a
    // constructor that reads XML must not use `entity`.
    explicit C_AI(const enXml& /*node*/) noexcept {}
    virtual ~C_AI() = default;
    C_AI(const C_AI&) = delete;
    C_AI& operator=(const C_AI&) = delete;

    // One step, called by the owner once per game tick.
    virtual void Tick() = 0;
    // Restarts the behaviour's own time; behaviours that count ticks set their counter to 0.
    virtual void Reset() {}

    [[nodiscard]] CEntity* GetEntity() const noexcept { return entity; }
    void SetEntity(CEntity* owner) noexcept { entity = owner; }

protected:
    // The owning entity; never owned here.
    CEntity* entity = nullptr;
};

// The lifetime the engine substitutes when an entity names none: never expires unless
// "fTimeToLive" (seconds, not negative) says otherwise.
class CAIDefaultLifeTime : public C_AI {
public:
    explicit CAIDefaultLifeTime(CEntity* owner) noexcept : C_AI(owner) {}
    explicit CAIDefaultLifeTime(const enXml& node);

    void Tick() override;

    [[nodiscard]] int32_t GetTicksToLive() const noexcept { return ticksToLive; }
    [[nodiscard]] int32_t GetTicksLived() const noexcept { return ticksLived; }

private:
    int32_t ticksToLive = -1; // negative: forever
    int32_t ticksLived = 0;
};

// The physics the engine substitutes when an entity names none: the trajectory becomes the
// local matrix as it is.
class CAIDefaultPhysics : public C_AI {
public:
    explicit CAIDefaultPhysics(CEntity* owner) noexcept : C_AI(owner) {}
    explicit CAIDefaultPhysics(const enXml& node) noexcept : C_AI(node) {}

    void Tick() override;
};
