// Runs the built `vltool genmesh` into a temporary game folder and loads what it made through
// the model code: every mesh must face outwards after the root's x mirror, shadow frames must be
// closed, and every named texture must load.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"
#include "platform/RecordingDevice.h"
#include "render/D3DFile.h"
#include "render/TextureCache.h"
#include "support/TempFolder.h"

namespace {

namespace stdfs = std::filesystem;

int Vltool(const std::string& args) {
    const char* game = std::getenv("VL_GAME_DIR");
    const std::string tool =
        game ? (stdfs::path(game).parent_path() / "bin" / "vltool").string() : std::string("vltool");
    const std::string command = "'" + tool + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Models cull clockwise faces, so once the frame matrices (the root's x mirror among them) are
// applied every triangle must run counter-clockwise seen from the side its normals point to: in a
// left-handed frame, (v1 - v0) x (v2 - v0) then points against the normal. The shadow frames
// (convex shapes, welded, so their normals mean nothing) are judged from their centre instead.
void CheckFrames(CD3DFrame* frame, const Matrix4& parent, const std::string& file) {
    for (; frame; frame = frame->next.get()) {
        const Matrix4 combined = frame->matrix * parent;
        if (frame->mesh) {
            const CMesh& mesh = *frame->mesh->systemMesh;
            const auto& bytes = mesh.GetVertices();
            const bool shadow = frame->name == "$ShadowModel";
            const auto read = [&](uint32_t v, uint32_t offset) {
                Vec3 p;
                std::memcpy(&p, &bytes[size_t(v) * mesh.GetStride() + offset], 12);
                return p;
            };
            Vec3 centre;
            for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
                centre += TransformCoord(read(v, 0), combined) / float(mesh.GetVertexCount());
            int wrong = 0;
            for (size_t t = 0; t < mesh.GetFaceCount(); ++t) {
                Vec3 p[3], normal;
                for (int k = 0; k < 3; ++k) {
                    const uint16_t index = mesh.GetIndices()[t * 3 + k];
                    p[k] = TransformCoord(read(index, 0), combined);
                    normal += TransformNormal(read(index, 12), combined);
                }
                const Vec3 out = shadow ? (p[0] + p[1] + p[2]) / 3.0f - centre : normal;
                if (Dot(Cross(p[1] - p[0], p[2] - p[0]), out) >= 0.0f)
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0) << file << " frame " << frame->name;
            if (shadow) {
                // Closed: every edge has a second face.
                RecordingDevice device(8, 8);
                ASSERT_TRUE(frame->mesh->Prepare(device));
                ASSERT_TRUE(frame->mesh->BuildShadowData());
                for (const auto& edge : frame->mesh->shadowEdges)
                    EXPECT_GE(edge.face1, 0) << file;
            }
        }
        CheckFrames(frame->child.get(), combined, file);
    }
}

} // namespace

TEST(GenMeshTest, MeshesFaceOutwardsAndTheirTexturesLoad) {
    TempFolder game;
    game.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    ASSERT_EQ(Vltool("genmesh '" + game.Host() + "'"), 0);
    RecordingDevice device(64, 64);
    for (const char* name : {"Box.x", "Sphere.x", "Ship.x", "Ring.x", "Plane.x", "Fuselage.x", "Wing.x", "Rocket.x"}) {
        CD3DFile file;
        ASSERT_EQ(file.CreateFromFile(&device, game.Engine() + "\\Models\\" + name), kDeviceOk) << name;
        CheckFrames(&file, Matrix4::Identity(), name);
        ASSERT_NE(file.child, nullptr) << name;
        const CD3DFrame* drawn =
            file.child->name == "$ShadowModel" ? file.child->next.get() : file.child.get();
        ASSERT_NE(drawn, nullptr) << name;
        ASSERT_NE(drawn->mesh, nullptr) << name;
        EXPECT_NE(drawn->mesh->textures[0], nullptr) << name;
        EXPECT_FALSE(IsBoxEmpty(file.GetBoundingBox(Matrix4::Identity()))) << name;
    }
    EXPECT_EQ(CTextureCache::GetInstance().GetItems().size(), 4u);
    CTextureCache::DestroyInstance();
    CDebugLog::DestroyInstance();
}
