#pragma once

// Makes every game binding visible in a script state, in this order: the entity controller, the
// sound and music classes, the broker, the frontend manager, the game manager, the state class
// CAIFSMState and an opaque CEntity.

struct lua_State;

void RegisterScriptBindings(lua_State* state);
