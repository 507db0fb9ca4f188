// vltool genmesh OUTDIR: the game's simple models as text X files (OUTDIR/Models/*.x: a box, a
// sphere, a ship-like wedge with its shadow frame, a ring, a floor plane, the player fighter's
// hull and wing, a rocket, a beam strip, a flare, the frame and fill of a health bar, the hulls
// of the enemies and bosses, the pick-ups' gem, debris, deep space, and each world's ground tile
// and scenery piece, each with normals, texture coordinates and one textured material) and their
// textures (OUTDIR/Models/*.tga, MeshTextures.cpp). Every run writes the same bytes.
//
// Faces run clockwise as seen from outside in the file. The engine mirrors x at the root of every
// X file, so on screen they run counter-clockwise, which models (culling clockwise faces by
// default) draw.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "MeshTextures.h"
#include "core/Math.h"
#include "platform/FileSystem.h"

namespace {

struct tVertex {
    Vec3 position, normal;
    float u = 0.0f, v = 0.0f;
};

// Triangles run clockwise as seen from outside.
struct tShape {
    std::vector<tVertex> vertices;
    std::vector<uint32_t> indices;

    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    // A flat triangle with its own vertices, turned to face away from `centre`.
    void FlatTriangle(Vec3 a, Vec3 b, Vec3 c, const Vec3& centre, float scaleUv) {
        Vec3 n = Normalize(Cross(b - a, c - a));
        if (Dot(n, (a + b + c) / 3.0f - centre) < 0.0f) {
            std::swap(b, c);
            n = -n;
        }
        const auto base = static_cast<uint32_t>(vertices.size());
        // Planar coordinates along the two largest axes of the face.
        const auto uv = [&](const Vec3& p, float& u, float& v) {
            const Vec3 m{std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
            if (m.z >= m.x && m.z >= m.y) {
                u = p.x, v = p.y;
            } else if (m.y >= m.x) {
                u = p.x, v = p.z;
            } else {
                u = p.y, v = p.z;
            }
            u *= scaleUv;
            v *= scaleUv;
        };
        for (const Vec3& p : {a, b, c}) {
            tVertex vertex{p, n};
            uv(p, vertex.u, vertex.v);
            vertices.push_back(vertex);
        }
        Triangle(base, base + 1, base + 2);
    }
};

tShape Box(float half) {
    tShape shape;
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& face : faces) {
        const auto base = static_cast<uint32_t>(shape.vertices.size());
        for (const auto& c : corners) {
            const Vec3 p = (face[0] + face[1] * c[0] + face[2] * c[1]) * half;
            shape.vertices.push_back({p, face[0], (c[0] + 1.0f) * 0.5f, (1.0f - c[1]) * 0.5f});
        }
        shape.Triangle(base, base + 1, base + 2);
        shape.Triangle(base, base + 2, base + 3);
    }
    return shape;
}

tShape Sphere(float radius, uint32_t slices, uint32_t stacks) {
    tShape shape;
    for (uint32_t i = 0; i <= stacks; ++i) {
        const float phi = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        for (uint32_t j = 0; j <= slices; ++j) {
            const float theta = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(slices);
            const Vec3 n{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
            shape.vertices.push_back({n * radius, n, static_cast<float>(j) / static_cast<float>(slices),
                                      static_cast<float>(i) / static_cast<float>(stacks)});
        }
    }
    for (uint32_t i = 0; i < stacks; ++i) {
        for (uint32_t j = 0; j < slices; ++j) {
            const uint32_t a = i * (slices + 1) + j, b = a + slices + 1;
            // z up, theta turning from x to y: (a, b, a + 1) runs clockwise seen from outside.
            if (i != 0)
                shape.Triangle(a, b, a + 1);
            if (i + 1 != stacks)
                shape.Triangle(a + 1, b, b + 1);
        }
    }
    return shape;
}

tShape Ring(float major, float minor, uint32_t around, uint32_t tube) {
    tShape shape;
    for (uint32_t i = 0; i <= around; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(around);
        const Vec3 centre{major * std::cos(a), major * std::sin(a), 0.0f};
        for (uint32_t j = 0; j <= tube; ++j) {
            const float b = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(tube);
            const Vec3 n{std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
            shape.vertices.push_back({centre + n * minor, n,
                                      static_cast<float>(i) * 4.0f / static_cast<float>(around),
                                      static_cast<float>(j) / static_cast<float>(tube)});
        }
    }
    for (uint32_t i = 0; i < around; ++i) {
        for (uint32_t j = 0; j < tube; ++j) {
            const uint32_t a = i * (tube + 1) + j, b = a + tube + 1;
            // Around the ring, then around the tube: clockwise seen from outside.
            shape.Triangle(a, b, a + 1);
            shape.Triangle(a + 1, b, b + 1);
        }
    }
    return shape;
}

tShape Plane(float half, float tiles) {
    tShape shape;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
        shape.vertices.push_back({{c[0] * half, c[1] * half, 0.0f},
                                  {0, 0, 1},
                                  (c[0] + 1) * 0.5f * tiles,
                                  (1 - c[1]) * 0.5f * tiles});
    // Seen from +z (x right, y up... as the device sees it from above): clockwise.
    shape.Triangle(0, 3, 2);
    shape.Triangle(0, 2, 1);
    return shape;
}

// A flat rectangle in the plane z = `z`, facing +z, its texture stretched over it once (u along
// x, v along y): beams, bars. Models using it draw both sides.
tShape Quad(float x0, float x1, float y0, float y1, float z) {
    tShape shape;
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& c : corners)
        shape.vertices.push_back(
            {{x0 + c[0] * (x1 - x0), y0 + c[1] * (y1 - y0), z}, {0, 0, 1}, c[0], 1 - c[1]});
    shape.Triangle(0, 3, 2);
    shape.Triangle(0, 2, 1);
    return shape;
}

// Two crossed squares of side 2, one flat in z = 0 and one upright in y = 0, the texture once
// over each: a flare that looks round from above and from behind alike. Models using it draw
// both sides.
tShape Flare() {
    tShape shape = Quad(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f);
    const auto base = static_cast<uint32_t>(shape.vertices.size());
    const size_t triangles = shape.indices.size();
    for (uint32_t i = 0; i < base; ++i) {
        tVertex upright = shape.vertices[i];
        upright.position = {upright.position.x, 0.0f, upright.position.y};
        upright.normal = {0, -1, 0};
        shape.vertices.push_back(upright);
    }
    for (size_t i = 0; i < triangles; ++i)
        shape.indices.push_back(shape.indices[i] + base);
    return shape;
}

// A wedge pointing along +y: nose, two wing tips, a raised spine and a keel.
tShape Wedge() {
    const Vec3 nose{0, 2.2f, 0}, left{-1.4f, -1.0f, 0}, right{1.4f, -1.0f, 0}, top{0, -0.7f, 0.55f},
        bottom{0, -0.7f, -0.3f};
    const Vec3 centre{0, -0.1f, 0.05f};
    tShape shape;
    shape.FlatTriangle(nose, left, top, centre, 0.5f);
    shape.FlatTriangle(nose, top, right, centre, 0.5f);
    shape.FlatTriangle(nose, bottom, left, centre, 0.5f);
    shape.FlatTriangle(nose, right, bottom, centre, 0.5f);
    shape.FlatTriangle(left, bottom, top, centre, 0.5f);
    shape.FlatTriangle(right, top, bottom, centre, 0.5f);
    return shape;
}

// Flat faces over the corners `points`, each face three indices; every face is turned to look
// away from `centre`, so the list need not care about winding.
tShape Faceted(const std::vector<Vec3>& points, const std::vector<std::array<int, 3>>& faces, const Vec3& centre,
               float scaleUv) {
    tShape shape;
    for (const auto& face : faces)
        shape.FlatTriangle(points[face[0]], points[face[1]], points[face[2]], centre, scaleUv);
    return shape;
}

// The fighter's cabin and hull, nose along -y: a long spine with a raised cockpit, flat flanks
// where the wings join, a keel and a flat tail.
tShape Fuselage() {
    const std::vector<Vec3> p = {
        {0, -2.6f, 0},     {0, -0.6f, 0.5f}, {0, 1.4f, 0.35f},   {-0.45f, 1.4f, 0},
        {0.45f, 1.4f, 0},  {-0.5f, -0.3f, 0}, {0.5f, -0.3f, 0}, {0, 0.4f, -0.35f},
    };
    enum { N, C, T, L, R, ML, MR, B };
    return Faceted(p,
                   {{N, ML, C}, {N, C, MR}, {ML, L, T}, {ML, T, C}, {MR, C, T}, {MR, T, R}, {N, B, ML},
                    {N, MR, B}, {ML, B, L}, {MR, R, B}, {L, B, R}, {L, R, T}},
                   {0, 0, 0}, 0.5f);
}

// A thin swept wing reaching out along +x from its root at x = 0.
tShape Wing() {
    const float h = 0.06f;
    const std::vector<Vec3> p = {{0, -0.6f, h}, {0, 0.9f, h},   {2.2f, 1.1f, h / 2},  {2.2f, 0.6f, h / 2},
                                 {0, -0.6f, -h}, {0, 0.9f, -h}, {2.2f, 1.1f, -h / 2}, {2.2f, 0.6f, -h / 2}};
    return Faceted(p,
                   {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1}, {1, 5, 6}, {1, 6, 2},
                    {2, 6, 7}, {2, 7, 3}, {3, 7, 4}, {3, 4, 0}},
                   {1.1f, 0.35f, 0}, 0.5f);
}

// A rocket, nose along -y: an eight-sided body with a pointed nose and a flat tail.
tShape Rocket() {
    std::vector<Vec3> p = {{0, -1.0f, 0}, {0, 1.0f, 0}};
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < 8; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
            p.push_back({0.18f * std::cos(a), ring == 0 ? -0.5f : 1.0f, 0.18f * std::sin(a)});
        }
    std::vector<std::array<int, 3>> faces;
    for (int i = 0; i < 8; ++i) {
        const int a = 2 + i, b = 2 + (i + 1) % 8, c = 10 + i, d = 10 + (i + 1) % 8;
        faces.push_back({0, a, b});
        faces.push_back({a, c, d});
        faces.push_back({a, d, b});
        faces.push_back({1, d, c});
    }
    return Faceted(p, faces, {0, 0.2f, 0}, 1.0f);
}

// A closed solid over a convex outline in the XY plane: a flat prism between two heights.
tShape Prism(const std::vector<Vec3>& outline, float low, float high) {
    Vec3 centre{0, 0, (low + high) * 0.5f};
    for (const Vec3& p : outline)
        centre += Vec3{p.x, p.y, 0} / static_cast<float>(outline.size());
    tShape shape;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec3& a = outline[i];
        const Vec3& b = outline[(i + 1) % n];
        const Vec3 aLow{a.x, a.y, low}, aHigh{a.x, a.y, high}, bLow{b.x, b.y, low}, bHigh{b.x, b.y, high};
        shape.FlatTriangle(aLow, bLow, bHigh, centre, 0.5f);
        shape.FlatTriangle(aLow, bHigh, aHigh, centre, 0.5f);
        if (i > 0 && i + 1 < n) {
            const Vec3& first = outline[0];
            shape.FlatTriangle({first.x, first.y, high}, aHigh, bHigh, centre, 0.5f);
            shape.FlatTriangle({first.x, first.y, low}, aLow, bLow, centre, 0.5f);
        }
    }
    return shape;
}

// A closed solid over a convex outline in the XY plane: two pyramids meeting at the outline.
tShape Bipyramid(const std::vector<Vec3>& outline, float top, float bottom) {
    Vec3 centre;
    for (const Vec3& p : outline)
        centre += p / static_cast<float>(outline.size());
    const Vec3 apexTop{centre.x, centre.y, top}, apexBottom{centre.x, centre.y, bottom};
    tShape shape;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec3& a = outline[i];
        const Vec3& b = outline[(i + 1) % outline.size()];
        shape.FlatTriangle(a, b, apexTop, centre, 0.5f);
        shape.FlatTriangle(a, b, apexBottom, centre, 0.5f);
    }
    return shape;
}

// A regular outline of `corners` points, radii rx and ry, the first corner towards -y.
std::vector<Vec3> Polygon(int corners, float rx, float ry) {
    std::vector<Vec3> outline;
    for (int i = 0; i < corners; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(corners);
        outline.push_back({rx * std::sin(a), -ry * std::cos(a), 0});
    }
    return outline;
}

// An outline of `points` spikes, radius `outer` at the spikes and `inner` between them, the
// first spike towards -y.
std::vector<Vec3> Star(int points, float outer, float inner) {
    std::vector<Vec3> outline;
    for (int i = 0; i < 2 * points; ++i) {
        const float a = kPi * static_cast<float>(i) / static_cast<float>(points);
        const float r = i % 2 ? inner : outer;
        outline.push_back({r * std::sin(a), -r * std::cos(a), 0});
    }
    return outline;
}

// A shard of a wreck: an uneven tetrahedron.
tShape Debris() {
    return Faceted({{0, 0, 0.35f}, {0.4f, -0.2f, -0.1f}, {-0.3f, -0.3f, 0}, {0.05f, 0.45f, -0.15f}},
                   {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}, {0.04f, -0.01f, 0.02f}, 1.0f);
}

// One vertex per distinct position, so that the shadow volume finds each edge shared by its two
// faces (the normals and coordinates of the merged corners do not matter there).
tShape Weld(const tShape& shape) {
    tShape welded;
    std::vector<uint32_t> remap(shape.vertices.size());
    for (size_t i = 0; i < shape.vertices.size(); ++i) {
        size_t found = 0;
        while (found < welded.vertices.size() &&
               welded.vertices[found].position != shape.vertices[i].position)
            ++found;
        if (found == welded.vertices.size())
            welded.vertices.push_back(shape.vertices[i]);
        remap[i] = static_cast<uint32_t>(found);
    }
    for (uint32_t index : shape.indices)
        welded.indices.push_back(remap[index]);
    return welded;
}

void AppendMesh(std::string& out, const char* name, const tShape& shape, const char* texture) {
    char line[160];
    const size_t vertexCount = shape.vertices.size(), faceCount = shape.indices.size() / 3;
    out += std::string("  Mesh ") + name + " {\n   " + std::to_string(vertexCount) + ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec3& p = shape.vertices[i].position;
        std::snprintf(line, sizeof line, "   %.5f;%.5f;%.5f;%s\n", double(p.x), double(p.y), double(p.z),
                      i + 1 == vertexCount ? ";" : ",");
        out += line;
    }
    const auto faces = [&](std::string& text) {
        text += "   " + std::to_string(faceCount) + ";\n";
        for (size_t f = 0; f < faceCount; ++f) {
            std::snprintf(line, sizeof line, "   3;%u,%u,%u;%s\n", shape.indices[f * 3],
                          shape.indices[f * 3 + 1], shape.indices[f * 3 + 2], f + 1 == faceCount ? ";" : ",");
            text += line;
        }
    };
    faces(out);
    out += "   MeshNormals {\n   " + std::to_string(vertexCount) + ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec3& n = shape.vertices[i].normal;
        std::snprintf(line, sizeof line, "   %.5f;%.5f;%.5f;%s\n", double(n.x), double(n.y), double(n.z),
                      i + 1 == vertexCount ? ";" : ",");
        out += line;
    }
    faces(out);
    out += "   }\n   MeshTextureCoords {\n   " + std::to_string(vertexCount) + ";\n";
    for (size_t i = 0; i < vertexCount; ++i) {
        std::snprintf(line, sizeof line, "   %.5f;%.5f;%s\n", double(shape.vertices[i].u),
                      double(shape.vertices[i].v), i + 1 == vertexCount ? ";" : ",");
        out += line;
    }
    out += "   }\n   MeshMaterialList {\n   1;\n   1;\n   0;;\n";
    out += "   Material {\n    1.000000;1.000000;1.000000;1.000000;;\n    12.000000;\n    "
           "0.300000;0.300000;0.300000;;\n"
           "    0.000000;0.000000;0.000000;;\n";
    out += std::string("    TextureFilename { \"") + texture + "\"; }\n   }\n   }\n  }\n";
}

std::string XFile(const char* frame, const tShape& shape, const char* texture, bool shadowFrame) {
    std::string out = "xof 0302txt 0032\n// Written by vltool genmesh.\n";
    const char* identity = "  FrameTransformMatrix {\n   "
                           "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n  }\n";
    out += std::string("Frame ") + frame + " {\n" + identity;
    AppendMesh(out, (std::string(frame) + "Mesh").c_str(), shape, texture);
    out += "}\n";
    if (shadowFrame) {
        out += std::string("Frame $ShadowModel {\n") + identity;
        AppendMesh(out, "ShadowMesh", Weld(shape), texture);
        out += "}\n";
    }
    return out;
}

bool WriteFile(const std::string& folder, const std::string& name, const void* data, size_t size) {
    const std::string path = folder + "\\" + name;
    if (FileSystem::WriteFileAtomic(path, data, size))
        return true;
    std::fprintf(stderr, "vltool genmesh: cannot write %s\n", FileSystem::ToHostPath(path).c_str());
    return false;
}

} // namespace

int RunGenMesh(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: vltool genmesh OUTDIR\n");
        return 2;
    }
    const std::string folder = HostToEnginePath(argv[1]) + "\\Models";
    FileSystem::CreateFolders(folder);
    struct tModel {
        const char* file;
        const char* frame;
        tShape shape;
        const char* texture;
        bool shadow;
    };
    const tModel models[] = {
        {"Box.x", "Box", Box(1.0f), "Hull.tga", true},
        {"Sphere.x", "Sphere", Sphere(1.0f, 24, 12), "Glow.tga", false},
        {"Ship.x", "Ship", Wedge(), "Hull.tga", true},
        {"Ring.x", "Ring", Ring(1.2f, 0.25f, 32, 10), "Stripes.tga", false},
        {"Plane.x", "Plane", Plane(10.0f, 6.0f), "Checker.tga", false},
        {"Fuselage.x", "Fuselage", Fuselage(), "Hull.tga", true},
        {"Wing.x", "Wing", Wing(), "Hull.tga", true},
        {"Rocket.x", "Rocket", Rocket(), "Stripes.tga", false},
        {"Beam.x", "Beam", Quad(-0.2f, 0.2f, 0.0f, 1.0f, 0.0f), "Beam.tga", false},
        {"Bar.x", "Bar", Quad(-1.0f, 1.0f, -0.15f, 0.15f, 0.0f), "Bar.tga", false},
        {"Flare.x", "Flare", Flare(), "Flare.tga", false},
        {"BarFill.x", "BarFill", Quad(-0.95f, 0.95f, -0.1f, 0.1f, 0.02f), "Bar.tga", false},
        // Enemies point their noses along -y, the way they fly.
        {"Strafer.x", "Strafer",
         Bipyramid({{0, -1.8f, 0}, {1.5f, 0.7f, 0}, {0.7f, 1.1f, 0}, {-0.7f, 1.1f, 0}, {-1.5f, 0.7f, 0}}, 0.4f, -0.3f),
         "Hull.tga", true},
        {"Kamikaze.x", "Kamikaze", Bipyramid({{0, -1.7f, 0}, {0.55f, 0, 0}, {0, 0.9f, 0}, {-0.55f, 0, 0}}, 0.5f, -0.5f),
         "Stripes.tga", true},
        {"TurretBase.x", "TurretBase", Prism(Polygon(6, 1.5f, 1.5f), -0.3f, 0.2f), "Hull.tga", true},
        {"TurretGun.x", "TurretGun", Prism({{-0.25f, -1.3f, 0}, {0.25f, -1.3f, 0}, {0.35f, 0.4f, 0}, {-0.35f, 0.4f, 0}},
                                           0.2f, 0.6f),
         "Stripes.tga", true},
        {"Carrier.x", "Carrier", Prism(Polygon(8, 2.6f, 1.6f), -0.6f, 0.6f), "Hull.tga", true},
        {"Boss.x", "Boss", Bipyramid(Polygon(10, 3.2f, 3.2f), 1.4f, -1.0f), "Hull.tga", true},
        {"Dart.x", "Dart",
         Bipyramid({{0, -2.0f, 0}, {0.55f, 0.5f, 0}, {0.25f, 1.0f, 0}, {-0.25f, 1.0f, 0}, {-0.55f, 0.5f, 0}}, 0.3f,
                   -0.25f),
         "Dart.tga", true},
        {"Gunship.x", "Gunship",
         Bipyramid({{0, -1.2f, 0}, {1.9f, 0.2f, 0}, {1.6f, 1.1f, 0}, {-1.6f, 1.1f, 0}, {-1.9f, 0.2f, 0}}, 0.55f, -0.35f),
         "Gunship.tga", true},
        {"Spinner.x", "Spinner", Bipyramid(Star(5, 1.4f, 0.6f), 0.35f, -0.35f), "Hazard.tga", true},
        {"Lancer.x", "Lancer", Prism(Polygon(5, 1.1f, 1.5f), -0.35f, 0.45f), "Lancer.tga", true},
        {"Bomber.x", "Bomber",
         Bipyramid({{0, -1.0f, 0}, {2.8f, 0.6f, 0}, {2.4f, 1.2f, 0}, {-2.4f, 1.2f, 0}, {-2.8f, 0.6f, 0}}, 0.45f, -0.3f),
         "Bomber.tga", true},
        // The bosses of worlds 2 to 5, each larger and of its own shape and colours.
        {"Boss2.x", "Boss2", Bipyramid(Polygon(6, 3.8f, 3.0f), 1.5f, -1.0f), "Warden.tga", true},
        {"Boss3.x", "Boss3", Bipyramid(Star(6, 4.0f, 2.8f), 1.6f, -1.1f), "Bomber.tga", true},
        {"Boss4.x", "Boss4", Prism(Polygon(8, 4.0f, 3.0f), -0.9f, 0.9f), "Lancer.tga", true},
        {"Boss5.x", "Boss5", Bipyramid(Star(8, 4.4f, 3.2f), 1.8f, -1.2f), "Gunship.tga", true},
        {"Gem.x", "Gem", Bipyramid(Polygon(6, 0.55f, 0.55f), 0.75f, -0.75f), "Gem.tga", false},
        {"Debris.x", "Debris", Debris(), "Hull.tga", false},
        {"Space.x", "Space", Plane(70.0f, 5.0f), "Stars.tga", false},
        // Each world's ground tile and the piece of scenery that stands on it.
        {"Ground1.x", "Ground1", Plane(10.0f, 2.0f), "Ground1.tga", false},
        {"Ground2.x", "Ground2", Plane(10.0f, 2.0f), "Ground2.tga", false},
        {"Ground3.x", "Ground3", Plane(10.0f, 2.0f), "Ground3.tga", false},
        {"Ground4.x", "Ground4", Plane(10.0f, 2.0f), "Ground4.tga", false},
        {"Ground5.x", "Ground5", Plane(10.0f, 2.0f), "Ground5.tga", false},
        {"Scenery1.x", "Scenery1", Prism(Polygon(6, 0.9f, 0.9f), 0.0f, 3.5f), "Scenery1.tga", true},
        {"Scenery2.x", "Scenery2", Bipyramid(Polygon(5, 0.7f, 0.7f), 4.0f, -0.2f), "Scenery2.tga", true},
        {"Scenery3.x", "Scenery3", Bipyramid(Polygon(7, 1.6f, 1.2f), 1.4f, -0.2f), "Scenery3.tga", true},
        {"Scenery4.x", "Scenery4", Bipyramid(Polygon(10, 1.8f, 1.8f), 1.2f, -0.1f), "Scenery4.tga", true},
        {"Scenery5.x", "Scenery5", Prism(Polygon(4, 0.7f, 0.7f), 0.0f, 5.0f), "Scenery5.tga", true},
    };
    for (const tModel& model : models) {
        const std::string text = XFile(model.frame, model.shape, model.texture, model.shadow);
        if (!WriteFile(folder, model.file, text.data(), text.size()))
            return 1;
    }
    for (const tMeshTexture& texture : MeshTextures()) {
        if (!WriteFile(folder, texture.name, texture.bytes.data(), texture.bytes.size()))
            return 1;
    }
    return 0;
}
