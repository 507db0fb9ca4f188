#pragma once

// Reader of the text form of X files ("xof 0302txt 0032"): templates are skipped; frames,
// frame transform matrices and meshes (with normals, texture coordinates and material lists)
// are turned into a tree of data objects. Every other data object is skipped. Polygons are
// triangulated as fans. Anything malformed (bad header, truncated text, counts larger than the
// text could hold, indices out of range, nesting deeper than kMaxXDepth) is a failure result,
// never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Math.h"
#include "platform/RenderTypes.h"

// Failure results of the reader (negative, like device results).
inline constexpr DeviceResult kXFileBadHeader = static_cast<DeviceResult>(0x88760F10u);
inline constexpr DeviceResult kXFileParseError = static_cast<DeviceResult>(0x88760F11u);
inline constexpr DeviceResult kXFileTooLarge = static_cast<DeviceResult>(0x88760F12u);

inline constexpr int kMaxXDepth = 64;
// Meshes are drawn with 16-bit indices.
inline constexpr size_t kMaxXMeshVertices = 65535;

struct tXMaterial {
    ColorValue diffuse; // the file's face colour (r, g, b, a)
    float power = 0.0f;
    ColorValue specular;     // alpha 1
    ColorValue emissive;     // alpha 1
    std::string textureFile; // as written in the file; empty when none
};

// Position, normal, texture coordinates: 32 bytes, the layout of every loaded mesh.
struct tXVertex {
    Vec3 position;
    Vec3 normal;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(tXVertex) == 32, "mesh vertices are 32 bytes");

struct tXMeshData {
    std::vector<tXVertex> vertices;
    std::vector<uint16_t> indices;     // three per triangle
    std::vector<uint32_t> attributes;  // material index per triangle
    std::vector<tXMaterial> materials; // at least one
};

enum class eXObjectType : uint8_t { Frame, FrameTransformMatrix, Mesh };

struct tXObject {
    eXObjectType type = eXObjectType::Frame;
    std::string name;                 // may be empty
    Matrix4 matrix;                   // FrameTransformMatrix
    std::unique_ptr<tXMeshData> mesh; // Mesh
    std::vector<tXObject> children;   // Frame: its data objects in file order
};

// Parses a whole file held in memory; `objects` receives the top-level data objects in file
// order. 0 on success.
[[nodiscard]] DeviceResult ParseXFile(const void* data, size_t size, std::vector<tXObject>& objects);
