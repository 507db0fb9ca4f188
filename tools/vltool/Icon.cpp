// vltool icon: the game's icon, drawn from an entity (with its parts) or a model of a game folder
// by a small software rasteriser, so that building it needs no display and no GL driver. Files
// are found as the game finds them (loose under the game folder, else in its group file); the X
// files' meshes are textured, lit by one light from the upper left, depth-tested, drawn four
// times oversized and boxed down for smooth edges on a transparent background.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "data/BinaryXml.h"
#include "data/GroupFile.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "render/D3DFile.h"
#include "render/XFile.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMinSize = 16;
constexpr int kMaxSize = 1024;
constexpr int kOversample = 4;
// The model fills this share of the icon's side, leaving a margin for the outline.
constexpr float kFill = 0.92f;
constexpr float kAmbient = 0.4f;
// Parts of parts deeper than this are an entity that includes itself.
constexpr int kMaxPartDepth = 8;

int Fail(const std::string& message) {
    std::fprintf(stderr, "vltool icon: %s\n", message.c_str());
    return kExitFailure;
}

struct tTexture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;

    // Bilinear, wrapping, as the game's default sampler; colour channels 0..1.
    [[nodiscard]] Vec3 Sample(float u, float v) const {
        const float x = (u - std::floor(u)) * static_cast<float>(width) - 0.5f;
        const float y = (v - std::floor(v)) * static_cast<float>(height) - 0.5f;
        const float fx = x - std::floor(x), fy = y - std::floor(y);
        const auto texel = [this](float tx, float ty) {
            const auto wrap = [](float t, uint32_t n) {
                const long i = static_cast<long>(std::floor(t)) % static_cast<long>(n);
                return static_cast<uint32_t>(i < 0 ? i + static_cast<long>(n) : i);
            };
            const uint32_t c = argb[size_t(wrap(ty, height)) * width + wrap(tx, width)];
            return Vec3(float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF)) / 255.0f;
        };
        const float x0 = std::floor(x), y0 = std::floor(y);
        const Vec3 top = texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx;
        const Vec3 bottom = texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }
};

struct tSurface {
    Vec3 diffuse{1, 1, 1};
    Vec3 specular;
    float power = 0.0f;
    const tTexture* texture = nullptr;
};

struct tTriangle {
    Vec3 position[3]; // model space, frames applied
    Vec3 normal[3];
    float u[3] = {}, v[3] = {};
    const tSurface* surface = nullptr;
};

struct tScene {
    std::map<std::string, std::unique_ptr<tTexture>> textures; // by full path; nullptr: unusable
    std::vector<std::unique_ptr<tSurface>> surfaces;
    std::vector<tTriangle> triangles;
};

const tTexture* LoadTexture(tScene& scene, const std::string& path) {
    auto [it, added] = scene.textures.try_emplace(NormalisePath(path));
    if (!added)
        return it->second.get();
    std::vector<uint8_t> bytes;
    DecodedImage image;
    if (ReadContentFile(path, bytes) == eContentSource::None ||
        DeviceFailed(DecodeImage(bytes.data(), bytes.size(), image)) || image.levels.empty())
        return nullptr;
    auto texture = std::make_unique<tTexture>();
    if (!LevelToArgb(image.format, image.width, image.height, image.levels[0].data(), image.levels[0].size(),
                     texture->argb) ||
        texture->argb.size() != size_t(image.width) * image.height || texture->argb.empty())
        return nullptr;
    texture->width = image.width;
    texture->height = image.height;
    it->second = std::move(texture);
    return it->second.get();
}

void AddMesh(tScene& scene, const tXMeshData& mesh, const Matrix4& world, const std::string& xPath) {
    std::vector<const tSurface*> surfaces;
    for (const tXMaterial& material : mesh.materials) {
        auto surface = std::make_unique<tSurface>();
        surface->diffuse = {material.diffuse.r, material.diffuse.g, material.diffuse.b};
        surface->specular = {material.specular.r, material.specular.g, material.specular.b};
        surface->power = material.power;
        if (!material.textureFile.empty())
            surface->texture = LoadTexture(scene, MakeFullPath(material.textureFile, xPath));
        surfaces.push_back(surface.get());
        scene.surfaces.push_back(std::move(surface));
    }
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        tTriangle triangle;
        const uint32_t attribute = t / 3 < mesh.attributes.size() ? mesh.attributes[t / 3] : 0;
        if (attribute >= surfaces.size())
            continue;
        triangle.surface = surfaces[attribute];
        bool inRange = true;
        for (int k = 0; k < 3; ++k) {
            const uint16_t index = mesh.indices[t + size_t(k)];
            if (index >= mesh.vertices.size()) {
                inRange = false;
                break;
            }
            const tXVertex& vertex = mesh.vertices[index];
            triangle.position[k] = TransformCoord(vertex.position, world);
            triangle.normal[k] = Normalize(TransformNormal(vertex.normal, world));
            triangle.u[k] = vertex.u;
            triangle.v[k] = vertex.v;
        }
        if (inRange)
            scene.triangles.push_back(triangle);
    }
}

// A frame's transform applies to its meshes and child frames; the shadow frame is not drawn.
void AddObjects(tScene& scene, const std::vector<tXObject>& objects, const Matrix4& world,
                const std::string& xPath) {
    for (const tXObject& object : objects) {
        if (object.type == eXObjectType::Mesh && object.mesh) {
            AddMesh(scene, *object.mesh, world, xPath);
        } else if (object.type == eXObjectType::Frame && object.name != kShadowFrameName) {
            Matrix4 local;
            for (const tXObject& child : object.children)
                if (child.type == eXObjectType::FrameTransformMatrix)
                    local = child.matrix;
            AddObjects(scene, object.children, local * world, xPath);
        }
    }
}

std::unique_ptr<enXml> ReadDataFile(const std::string& path) {
    std::string lbm = path;
    if (lbm.size() > 3)
        lbm.replace(lbm.size() - 3, 3, "lbm");
    std::vector<uint8_t> bytes;
    if (ReadContentFile(lbm, bytes) == eContentSource::None)
        return nullptr;
    return ParseBinaryXml(bytes.data(), bytes.size());
}

// A model file: its X file under its own placement, at `world`.
bool AddModel(tScene& scene, const std::string& path, const Matrix4& world, std::string& error) {
    const std::unique_ptr<enXml> model = ReadDataFile(path);
    std::string xName;
    if (!model || !model->GetStringSubParameter("FileName", xName) || xName.empty()) {
        error = "no model naming an X file at " + path;
        return false;
    }
    Vec3 position, rotation, scale{1, 1, 1};
    model->GetVector3SubParameter("p3Position", position);
    model->GetVector3SubParameter("p3Rotation", rotation);
    model->GetVector3SubParameter("p3Scale", scale);
    const std::string xPath = GetModuleFolder() + "Models\\" + xName;
    std::vector<uint8_t> bytes;
    std::vector<tXObject> objects;
    if (ReadContentFile(xPath, bytes) == eContentSource::None ||
        DeviceFailed(ParseXFile(bytes.data(), bytes.size(), objects))) {
        error = "cannot read the X file " + xName;
        return false;
    }
    // The game mirrors every X file in x at its root (see CD3DFile); so does its icon.
    AddObjects(scene, objects,
               Matrix4::Scaling(-1, 1, 1) * BuildPlacementMatrix(position, rotation, scale) * world, xPath);
    return true;
}

// An entity file draws its model and its sub-entities in their places, as the game assembles
// them; a model file draws itself.
bool AddDataFile(tScene& scene, const std::string& path, const Matrix4& world, int depth,
                 std::string& error) {
    if (depth > kMaxPartDepth) {
        error = "parts nested too deeply at " + path;
        return false;
    }
    const std::unique_ptr<enXml> root = ReadDataFile(path);
    if (root && root->NameIs("Model"))
        return AddModel(scene, path, world, error);
    if (!root || !root->NameIs("Entity")) {
        error = "no entity or model at " + path;
        return false;
    }
    std::string modelFile;
    if (const enXml* model = root->FindChild("Model");
        model && model->GetStringAttribute("FileName", modelFile))
        if (!AddModel(scene, GetModuleFolder() + "Models\\" + modelFile, world, error))
            return false;
    const enXml* parts = root->FindChild("SubEntityList");
    for (const enXml* part = parts ? parts->GetFirstChild() : nullptr; part; part = part->GetNextSibling()) {
        std::string file;
        if (!part->NameIs("SubEntity") || !part->GetStringAttribute("FileName", file))
            continue;
        Vec3 position, rotation, scale{1, 1, 1};
        part->GetVector3Attribute("p3Position", position);
        part->GetVector3Attribute("p3Rotation", rotation);
        part->GetVector3Attribute("p3Scale", scale);
        if (!AddDataFile(scene, MakeFullPath(file, path),
                         BuildPlacementMatrix(position, rotation, scale) * world, depth + 1, error))
            return false;
    }
    return true;
}

// A view from above and behind a ship whose nose points along -y, as the Zevezodoz's does: the
// nose to the upper right, lit from the upper left.
struct tView {
    Matrix4 matrix;
    Vec3 light = Normalize({-0.3f, 0.5f, -0.8f}); // towards the light, view space
    float scale = 1.0f;                           // view units to pixels
    float offsetX = 0.0f, offsetY = 0.0f;
};

tView FitView(const tScene& scene, int side) {
    Vec3 low = scene.triangles[0].position[0], high = low;
    for (const tTriangle& t : scene.triangles)
        for (const Vec3& p : t.position) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    const Vec3 centre = (low + high) * 0.5f;
    tView view;
    view.matrix = Matrix4::LookAtLH(centre + Vec3(-0.3f, 0.5f, 1.0f), centre, {-1, -1, 0});
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const tTriangle& t : scene.triangles)
        for (const Vec3& p : t.position) {
            const Vec3 v = TransformCoord(p, view.matrix);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
    const float extent = std::max({maxX - minX, maxY - minY, 1e-6f});
    view.scale = kFill * static_cast<float>(side) / extent;
    view.offsetX = 0.5f * static_cast<float>(side) - 0.5f * (minX + maxX) * view.scale;
    view.offsetY = 0.5f * static_cast<float>(side) + 0.5f * (minY + maxY) * view.scale;
    return view;
}

Vec3 Shade(const tSurface& surface, Vec3 normal, float u, float v, const Vec3& light) {
    normal = Normalize(normal);
    // Open meshes show their inside faces lit like their outside ones.
    if (normal.z > 0.0f)
        normal = -normal;
    const Vec3 base = surface.texture ? surface.texture->Sample(u, v) : Vec3{1, 1, 1};
    const Vec3 diffuse = {base.x * surface.diffuse.x, base.y * surface.diffuse.y, base.z * surface.diffuse.z};
    const float lambert = std::max(0.0f, Dot(normal, light));
    const Vec3 half = Normalize(light + Vec3(0, 0, -1));
    const float highlight =
        surface.power > 0.0f ? std::pow(std::max(0.0f, Dot(normal, half)), surface.power) : 0.0f;
    return diffuse * (kAmbient + (1.0f - kAmbient) * lambert) + surface.specular * highlight;
}

// RGBA rows of a `side` x `side` icon.
std::vector<uint8_t> Render(const tScene& scene, int side) {
    const int big = side * kOversample;
    const tView view = FitView(scene, big);
    std::vector<float> depth(size_t(big) * big, INFINITY);
    std::vector<Vec3> colour(size_t(big) * big);
    for (const tTriangle& t : scene.triangles) {
        Vec3 screen[3], normal[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3 v = TransformCoord(t.position[k], view.matrix);
            screen[k] = {view.offsetX + v.x * view.scale, view.offsetY - v.y * view.scale, v.z};
            normal[k] = TransformNormal(t.normal[k], view.matrix);
        }
        const float area = (screen[1].x - screen[0].x) * (screen[2].y - screen[0].y) -
                           (screen[2].x - screen[0].x) * (screen[1].y - screen[0].y);
        if (std::fabs(area) < 1e-8f)
            continue;
        const auto clampTo = [big](float value) { return std::clamp(static_cast<int>(value), 0, big - 1); };
        const int x0 = clampTo(std::floor(std::min({screen[0].x, screen[1].x, screen[2].x})));
        const int x1 = clampTo(std::ceil(std::max({screen[0].x, screen[1].x, screen[2].x})));
        const int y0 = clampTo(std::floor(std::min({screen[0].y, screen[1].y, screen[2].y})));
        const int y1 = clampTo(std::ceil(std::max({screen[0].y, screen[1].y, screen[2].y})));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                float w[3];
                for (int k = 0; k < 3; ++k) {
                    const Vec3& a = screen[(k + 1) % 3];
                    const Vec3& b = screen[(k + 2) % 3];
                    w[k] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                }
                if (w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f)
                    continue;
                const float z = w[0] * screen[0].z + w[1] * screen[1].z + w[2] * screen[2].z;
                float& nearest = depth[size_t(y) * big + x];
                if (z >= nearest)
                    continue;
                nearest = z;
                const Vec3 n = normal[0] * w[0] + normal[1] * w[1] + normal[2] * w[2];
                const float u = w[0] * t.u[0] + w[1] * t.u[1] + w[2] * t.u[2];
                const float v = w[0] * t.v[0] + w[1] * t.v[1] + w[2] * t.v[2];
                colour[size_t(y) * big + x] = Shade(*t.surface, n, u, v, view.light);
            }
        }
    }
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    const auto byte = [](float value) {
        return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            Vec3 sum;
            int covered = 0;
            for (int sy = 0; sy < kOversample; ++sy) {
                for (int sx = 0; sx < kOversample; ++sx) {
                    const size_t i = size_t(y * kOversample + sy) * big + size_t(x * kOversample + sx);
                    if (depth[i] != INFINITY) {
                        sum += colour[i];
                        ++covered;
                    }
                }
            }
            uint8_t* out = &rgba[(size_t(y) * side + x) * 4];
            if (covered) {
                const Vec3 c = sum / float(covered);
                out[0] = byte(c.x), out[1] = byte(c.y), out[2] = byte(c.z);
            }
            out[3] = byte(float(covered) / float(kOversample * kOversample));
        }
    }
    return rgba;
}

} // namespace

int RunIcon(int argc, char** argv) {
    if (argc < 5 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr, "Usage: vltool icon GAMEDIR FILE.xml SIZE OUT.png [SIZE OUT.png]...\n");
        return kExitUsage;
    }
    std::vector<std::pair<int, std::string>> outputs;
    for (int i = 3; i + 1 < argc; i += 2) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < kMinSize || size > kMaxSize) {
            std::fprintf(stderr, "vltool icon: the size must be %d to %d pixels, not \"%s\"\n", kMinSize,
                         kMaxSize, argv[i]);
            return kExitUsage;
        }
        outputs.emplace_back(static_cast<int>(size), HostToEnginePath(argv[i + 1]));
    }
    // The game folder is looked at as the game would look at it.
    FileSystem::OverrideExecutableFolder(HostToEnginePath(argv[1]));
    if (FileExists(GetModuleFolder() + "VoidLancer.grp"))
        CGroupFile::GetInstance().Open("VoidLancer.grp");
    tScene scene;
    std::string error;
    std::string file = argv[2];
    std::replace(file.begin(), file.end(), '/', '\\');
    if (!AddDataFile(scene, GetModuleFolder() + file, Matrix4::Identity(), 0, error))
        return Fail(error);
    if (scene.triangles.empty())
        return Fail(std::string("nothing to draw in ") + argv[2]);
    for (const auto& [size, path] : outputs) {
        const std::vector<uint8_t> rgba = Render(scene, size);
        std::vector<uint8_t> png;
        const size_t slash = path.find_last_of('\\');
        if (slash != std::string::npos)
            FileSystem::CreateFolders(path.substr(0, slash));
        if (!EncodePng(rgba.data(), uint32_t(size), uint32_t(size), png) ||
            !FileSystem::WriteFileAtomic(path, png.data(), png.size()))
            return Fail("cannot write " + FileSystem::ToHostPath(path));
    }
    return 0;
}
