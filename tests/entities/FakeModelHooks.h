#pragma once

// Stand-in models for the hit-manager and behaviour tests: the render hooks hand out these, flat
// when the model file name contains "Flat", and record every texture translation set on them.

#include <string>
#include <vector>

class CEntity;

struct tTextureTranslation {
    std::string model; // model file path as the entity asked for it
    float u, v;
};

// Installs every model hook (fonts stay absent).
void InstallFakeModelHooks();
// Clears the hooks and the record.
void RemoveFakeModelHooks();
// Texture translations set since the hooks were installed, in order.
[[nodiscard]] const std::vector<tTextureTranslation>& TextureTranslations();
