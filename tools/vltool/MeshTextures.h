#pragma once

// The textures of the simple models that vltool genmesh writes: 64 x 64, 32-bit TGA, drawn
// procedurally, the same bytes on every run.

#include <cstdint>
#include <string>
#include <vector>

struct tMeshTexture {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Every texture the genmesh X files name, with its file name (e.g. "Hull.tga").
[[nodiscard]] std::vector<tMeshTexture> MeshTextures();
