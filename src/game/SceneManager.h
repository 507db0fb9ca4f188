#pragma once

// Scenes: data files listing entities to create. Scenes are additive (a game screen is several
// scenes loaded one after the other); a reset empties the world. The service keeps no state of
// its own: the world it fills is the entity manager's.

#include <string_view>

#include "core/Singleton.h"

class CSceneManager : public tmSingleton<CSceneManager> {
public:
    CSceneManager() = default;
    virtual ~CSceneManager() = default;
    CSceneManager(const CSceneManager&) = delete;
    CSceneManager& operator=(const CSceneManager&) = delete;

    // Creates the entities of "<folder of the executable>\Scenes\<name>". False only when the
    // file could not be loaded (a scene without entities still counts as loaded).
    bool LoadScene(std::string_view name);
    // Destroys every entity and drops the level's pending eggs.
    void ResetScene();
    // Once per game tick, after the entity manager: acts on the current "ResetScene",
    // "LoadScene" and "ExitApplication" messages, in order.
    void Tick();

    // How "ExitApplication" reaches the application: it installs a handler that posts the
    // frame's exit command to its window. Without one the message is ignored.
    using tExitHandler = void (*)();
    void SetExitHandler(tExitHandler handler) noexcept { m_exitHandler = handler; }

private:
    tExitHandler m_exitHandler = nullptr;
};
