#pragma once

// Connects the entity behaviours' game seam (entities/GameSeam.h) to the level manager's zone
// tests, the game manager's score award, the light manager's dynamic lights, the fire buttons
// of the input controllers' action record and the statistics of the fight. The application
// installs it at start-up; tests that need the real game rules install it too.
void InstallGameEntityHooks();
