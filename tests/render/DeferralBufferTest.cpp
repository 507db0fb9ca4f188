/*
 * Tests the deferral buffer singleton, which collects deferrable models' geometry and draws like
 * models together in shared indexed draws, against the recording device of ModelFixture. A
 * deferrable model's Render appends its file's deferral vertices, placed by its world matrix, to
 * the pending batch. A model that cannot be batched is drawn directly after what is pending has
 * been flushed. Flush issues one draw per run of like models. The recorded draws are read back
 * vertex by vertex through the 36-byte layout below to check positions, normals, colours, texture
 * coordinates, appends and discards in the batch buffers, and their release before a device reset.
 */
#include "render/DeferralBuffer.h"

#include <cstring>
#include <string>

#include "ModelFixture.h"
#include "core/Box3.h"
#include "data/XmlCache.h"
#include "platform/DeviceResources.h"
#include "render/D3DFile.h"
#include "render/Model.h"

namespace {

// Bounds of the 2-unit cube used for every box mesh here.
float kLo[3] = {-1.0f, -1.0f, -1.0f};
float kHi[3] = {1.0f, 1.0f, 1.0f};

// `triangles` separate triangles with their own three vertices each, one material.
std::string SoupXFile(int triangles) {
    std::string text = "xof 0302txt 0032\nFrame Soup {\nMesh {\n" + std::to_string(triangles * 3) + ";\n";
    for (int f = 0; f < triangles; ++f) {
        const std::string x = std::to_string(f);
        // Triangle f sits at x = f with corners (f,0,0), (f,1,0) and (f,0,1); the last vertex
        // closes the list with ';;' and the others with ';,'.
        text += x + ";0;0;,\n" + x + ";1;0;,\n" + x + ";0;1;" + (f + 1 == triangles ? ";\n" : ",\n");
    }
    text += std::to_string(triangles) + ";\n";
    for (int f = 0; f < triangles; ++f)
        text += "3;" + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," + std::to_string(3 * f + 2) +
                (f + 1 == triangles ? ";;\n" : ";,\n");
    // One material, with every face on material 0.
    text += "MeshMaterialList { 1; 1; 0;;\n Material { 1.0;1.0;1.0;1.0;; 5.0; 0.5;0.5;0.5;; 0.0;0.0;0.0;; }\n}\n";
    return text + "}\n}\n";
}

// The box with its six faces split between two materials.
std::string TwoMaterialBox() {
    std::string x = BoxXFile("Two", kLo, kHi);
    const std::string one = "MeshMaterialList { 1; 1; 0;;";
    // Declares two materials, with the first three faces on material 0 and the last three on
    // material 1.
    x.replace(x.find(one), one.size(), "MeshMaterialList { 2; 6; 0,0,0,1,1,1;;");
    const size_t a = x.find(" Material {");
    const size_t b = x.find(" }\n", a) + 3;
    // Copies the single Material block, from its leading space through its closing brace line,
    // right after itself to supply the second material.
    x.insert(b, x.substr(a, b - a));
    return x;
}

// Two frames with a box mesh each.
std::string TwoMeshFile() {
    const std::string second = BoxXFile("Second", kLo, kHi);
    // Drops the second file's header line, so the result is one file with two frames.
    return BoxXFile("First", kLo, kHi) + second.substr(second.find('\n') + 1);
}

struct tVertex {
    // Position, normal, packed colour and one texture pair: nine four-byte fields.
    Vec3 position, normal;
    uint32_t color;
    float u, v;
};
// Keeps the struct in step with the 36-byte stride that VertexOf and the draws use.
static_assert(sizeof(tVertex) == 36);

tVertex VertexOf(const RecordedDraw& draw, size_t i) {
    tVertex v{};
    // Copying from the raw bytes avoids alignment and aliasing trouble in reading the recorded
    // vertex stream.
    std::memcpy(&v, draw.vertices.data() + i * 36, sizeof v);
    return v;
}

class DeferralBufferTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Two cubes that differ only in texture, so their models fall into separate runs.
        WriteText("Models/Cube.x", BoxXFile("Cube", kLo, kHi, "a.tga"));
        WriteText("Models/CubeB.x", BoxXFile("CubeB", kLo, kHi, "b.tga"));
        const std::string a = TgaImage(4, 0xFFFF0000u), b = TgaImage(4, 0xFF00FF00u);
        m_game.WriteBytes("Models/a.tga", a.data(), a.size());
        m_game.WriteBytes("Models/b.tga", b.data(), b.size());
    }

    std::unique_ptr<CModel> Model(const std::string& name, const std::string& xFile, const std::string& settings) {
        // Every model here asks to be deferrable; settings adds further properties.
        WriteModel(name, xFile, R"(<bDeferrable Value="true"/>)" + settings);
        auto model = std::make_unique<CModel>();
        EXPECT_TRUE(model->Create(&m_device, Path("Models/" + name + ".xml")));
        return model;
    }
    static CDeferralBuffer& Batches() { return CDeferralBuffer::GetInstance(); }
    // The lock the batch vertex buffer (bound as stream 0 by the last flush) is under now.
    LockRecord CurrentVertexLock() const {
        const auto* vb = static_cast<const VertexBufferBase*>(m_device.GetState().stream);
        // Without a bound stream, an empty record is returned.
        return vb ? vb->Memory().GetLastLock() : LockRecord{};
    }
};

} // namespace

TEST_F(DeferralBufferTest, LikeModelsShareOneDrawThatLandsWhereADirectDrawWould) {
    std::unique_ptr<CModel> first = Model("First", "Cube.x", "");
    std::unique_ptr<CModel> second = Model("Second", "Cube.x", "");
    const Matrix4 w1 = Matrix4::RotationZ(0.5f) * Matrix4::Translation(5.0f, 2.0f, -3.0f);
    const Matrix4 w2 = Matrix4::Translation(-4.0f, 0.0f, 1.0f);
    first->Render(w1);
    second->Render(w2);
    // Rendering deferrable models only queues them; nothing reaches the device before Flush.
    EXPECT_EQ(m_device.GetDrawCount(), 0u);
    EXPECT_TRUE(first->bDeferrable);
    const auto n = static_cast<uint32_t>(first->file->deferralVertices.size());
    const auto indices = static_cast<uint32_t>(first->file->deferralIndices.size());
    ASSERT_GT(n, 0u);
    // Two copies of the file's deferral vertices are pending, one per Render.
    EXPECT_EQ(Batches().GetPendingVertices(), 2 * n);

    Batches().Flush(false);
    ASSERT_EQ(m_device.GetDrawCount(), 1u);
    const RecordedDraw& draw = m_device.GetDraw(0);
    EXPECT_EQ(draw.kind, DrawKind::Indexed);
    EXPECT_EQ(draw.numVertices, 2 * n);
    // Two copies of the index list, at three indices per triangle.
    EXPECT_EQ(draw.primitiveCount, 2 * indices / 3);
    EXPECT_EQ(draw.stride, 36u);
    EXPECT_EQ(draw.state.fvf, kBatchFvf);
    EXPECT_NE(draw.state.textures[0], nullptr);
    EXPECT_EQ(CountInLog("Rendering deferral buffer with " + std::to_string(2 * n) + " vertices and " +
                         std::to_string(2 * indices) + " indices. Texture \""),
              1u);
    // The second model's indices follow its own vertices.
    for (size_t i = indices; i < draw.indices.size(); ++i)
        EXPECT_GE(draw.indices[i], n);
    // Each batched copy covers the box a direct draw of the model covers.
    const Matrix4& world = draw.state.Transform(TransformType::World);
    const Matrix4* worlds[2] = {&w1, &w2};
    for (uint32_t copy = 0; copy < 2; ++copy) {
        // Grows a box over the copy's n vertices after the draw's world transform, to compare with
        // the model's own bounding box for the matrix it was rendered with.
        Box3 box{TransformCoord(VertexOf(draw, copy * n).position, world),
                 TransformCoord(VertexOf(draw, copy * n).position, world)};
        for (uint32_t i = copy * n; i < (copy + 1) * n; ++i) {
            const Vec3 p = TransformCoord(VertexOf(draw, i).position, world);
            box.vMin = {std::min(box.vMin.x, p.x), std::min(box.vMin.y, p.y), std::min(box.vMin.z, p.z)};
            box.vMax = {std::max(box.vMax.x, p.x), std::max(box.vMax.y, p.y), std::max(box.vMax.z, p.z)};
        }
        const Box3 expected = first->GetBoundingBox(*worlds[copy]);
        EXPECT_NEAR(box.vMin.x, expected.vMin.x, 1e-4f) << copy;
        EXPECT_NEAR(box.vMin.y, expected.vMin.y, 1e-4f) << copy;
        EXPECT_NEAR(box.vMax.x, expected.vMax.x, 1e-4f) << copy;
        EXPECT_NEAR(box.vMax.z, expected.vMax.z, 1e-4f) << copy;
    }
    // Nothing pending: a second flush draws nothing.
    Batches().Flush(false);
    EXPECT_EQ(m_device.GetDrawCount(), 1u);
}

TEST_F(DeferralBufferTest, RunsOfLikeModelsDrawInKeyOrderAndADirectModelFlushesFirst) {
    std::unique_ptr<CModel> a = Model("A", "Cube.x", "");
    std::unique_ptr<CModel> b = Model("B", "CubeB.x", "");
    WriteModel("Direct", "Cube.x", "");
    CModel direct;
    ASSERT_TRUE(direct.Create(&m_device, Path("Models/Direct.xml")));
    for (int i = 0; i < 10; ++i)
        a->Render(Matrix4::Translation(static_cast<float>(i), 0, 0));
    EXPECT_EQ(m_device.GetDrawCount(), 0u);
    b->Render(Matrix4::Identity());
    b->Render(Matrix4::Identity());
    // Expected order: ten A, two B, the A before the direct model, the direct draw, then the last
    // A. The direct model pushes the pending batch out first, so the submission order is kept.
    a->Render(Matrix4::Identity());
    direct.Render(Matrix4::Identity());
    a->Render(Matrix4::Identity());
    Batches().Flush(false);
    const uint32_t n = static_cast<uint32_t>(a->file->deferralVertices.size());
    const struct {
        uint32_t vertices;
        bool textureA;
        bool indexed;
    } expected[] = {{10 * n, true, true}, {2 * n, false, true}, {n, true, true}, {0, true, false}, {n, true, true}};
    ASSERT_EQ(m_device.GetDrawCount(), 5u);
    Texture* texA = m_device.GetDraw(0).state.textures[0];
    Texture* texB = m_device.GetDraw(1).state.textures[0];
    ASSERT_NE(texA, texB);
    for (size_t i = 0; i < 5; ++i) {
        const RecordedDraw& draw = m_device.GetDraw(i);
        EXPECT_EQ(draw.state.textures[0], expected[i].textureA ? texA : texB) << i;
        if (expected[i].vertices) {
            EXPECT_EQ(draw.numVertices, expected[i].vertices) << i;
        }
        // The direct draw is the mesh's own buffer, not the batch.
        EXPECT_EQ(draw.state.fvf == kBatchFvf, expected[i].indexed && expected[i].vertices > 0) << i;
    }
    // Consecutive runs are appended behind each other without a discard.
    EXPECT_EQ(m_device.GetDraw(1).state.baseVertexIndex, 10 * n);
    EXPECT_EQ(m_device.GetDraw(4).state.baseVertexIndex, 13 * n);
    EXPECT_EQ(CountInLog("Discarding deferral buffer"), 0u);
}

TEST_F(DeferralBufferTest, AFullBufferIsDiscardedAndOtherwiseAppendedWithoutOverwriting) {
    WriteText("Models/Soup.x", SoupXFile(200));
    std::unique_ptr<CModel> soup = Model("Soup", "Soup.x", "");
    // 109 models of 600 vertices, drawn in runs of ten: 65400 vertices since the buffers began.
    for (int i = 1; i <= 109; ++i) {
        soup->Render(Matrix4::Identity());
        // Flushing after every tenth render and after the 109th gives ten runs of ten and one of
        // nine, hence 11 draws.
        if (i % 10 == 0 || i == 109)
            Batches().Flush(false);
    }
    ASSERT_EQ(soup->file->deferralVertices.size(), 600u);
    EXPECT_EQ(m_device.GetDrawCount(), 11u);
    EXPECT_EQ(Batches().GetBaseVertex(), 65400u);
    // The final run of nine began 9*600 = 5400 vertices before the end, at 60000.
    EXPECT_EQ(m_device.GetLastDraw().state.baseVertexIndex, 65400u - 9 * 600u);
    EXPECT_EQ(m_device.GetLastDraw().startIndex, 65400u - 9 * 600u);
    LockRecord lock = CurrentVertexLock();
    EXPECT_EQ(lock.flags, LockFlags::NoOverwrite);
    // The next append lock starts at byte 65400*36 = 2354400 with NoOverwrite, leaving the earlier
    // data in place.
    EXPECT_EQ(lock.offset, 65400u * 36u);

    // 600 more do not fit: the buffers start over (nothing pending, so nothing is drawn).
    m_device.ClearLog();
    soup->Render(Matrix4::Identity());
    EXPECT_EQ(m_device.GetDrawCount(), 0u);
    // Index count equals vertex count because the soup's triangles share no vertices. After the
    // discard, the new 600 vertices are pending from base 0 under a Discard lock.
    EXPECT_EQ(CountInLog("Discarding deferral buffer with 65400 vertices and 65400 indices."), 1u);
    EXPECT_EQ(Batches().GetBaseVertex(), 0u);
    EXPECT_EQ(Batches().GetPendingVertices(), 600u);
    lock = CurrentVertexLock();
    EXPECT_EQ(lock.flags, LockFlags::Discard);
    EXPECT_EQ(lock.offset, 0u);
    Batches().Flush(false);
    ASSERT_EQ(m_device.GetDrawCount(), 1u);
    EXPECT_EQ(m_device.GetDraw(0).state.baseVertexIndex, 0u);
    EXPECT_EQ(m_device.GetDraw(0).startIndex, 0u);
    // 600 vertices make 200 triangles.
    EXPECT_EQ(m_device.GetDraw(0).primitiveCount, 200u);

    // With geometry pending when the buffer fills, it is drawn before the discard.
    for (int i = 0; i < 108; ++i)
        soup->Render(Matrix4::Identity());
    m_device.ClearLog();
    // With 600 already used, 108 renders bring the total to 65400, so this one does not fit. The
    // 64800 pending vertices are drawn first, then the buffer is discarded and this model's 600
    // become pending.
    soup->Render(Matrix4::Identity());
    ASSERT_EQ(m_device.GetDrawCount(), 1u);
    EXPECT_EQ(m_device.GetDraw(0).numVertices, 65400u - 600u);
    EXPECT_EQ(CountInLog("Discarding deferral buffer with 65400 vertices and 65400 indices."), 2u);
    EXPECT_EQ(Batches().GetPendingVertices(), 600u);
}

TEST_F(DeferralBufferTest, VertexColourIsTheTextureFactorPremultipliedForAdditiveBlending) {
    // The factor becomes the vertex colour unchanged unless alpha blending is on with an additive
    // function, matched regardless of case. In that case RGB is scaled by alpha over 256 and alpha
    // is set to FF: 0xFF*0x80/256 = 0x7F, 0x80*0x80/256 = 0x40 and 0x40*0x80/256 = 0x20 give
    // 0xFF7F4020, and 0xFF*0xFF/256 = 0xFE.
    const struct {
        const char* settings;
        uint32_t factor, colour;
    } cases[] = {
        {"", 0x80FF8040u, 0x80FF8040u},
        {R"(<bUseAlpha Value="true"/>)", 0x80FF8040u, 0x80FF8040u},
        {R"(<bUseAlpha Value="true"/><sAlphaFunction Value="Add"/>)", 0x80FF8040u, 0xFF7F4020u},
        {R"(<bUseAlpha Value="true"/><sAlphaFunction Value="add"/>)", 0xFFFFFFFFu, 0xFFFEFEFEu},
        {R"(<sAlphaFunction Value="Add"/>)", 0x80FF8040u, 0x80FF8040u}, // additive needs blending on
    };
    int index = 0;
    for (const auto& c : cases) {
        char factor[64];
        // The factor is written as eight hex digits into the model settings.
        std::snprintf(factor, sizeof factor, R"(<dwTextureFactor Value="%08X"/>)", c.factor);
        std::unique_ptr<CModel> model = Model("Colour" + std::to_string(index++), "Cube.x", c.settings + std::string(factor));
        model->Render(Matrix4::Identity());
        Batches().Flush(false);
        const RecordedDraw& draw = m_device.GetLastDraw();
        ASSERT_EQ(draw.state.fvf, kBatchFvf) << c.settings;
        for (size_t i = 0; i < draw.numVertices; ++i)
            ASSERT_EQ(VertexOf(draw, i).color, c.colour) << c.settings << " vertex " << i;
    }
    // Zero alpha under additive blending scales every channel to 0, leaving black with alpha FF.
    EXPECT_EQ(BatchVertexColor(0x00FFFFFFu, true), 0xFF000000u);
}

TEST_F(DeferralBufferTest, FilesThatCannotBeBatchedAreDrawnDirectlyForGood) {
    WriteText("Models/TwoMeshes.x", TwoMeshFile());
    WriteText("Models/TwoMaterials.x", TwoMaterialBox());
    for (const char* xFile : {"TwoMeshes.x", "TwoMaterials.x"}) {
        // Strips ".x" for the model name.
        const std::string name = std::string(xFile).substr(0, std::string(xFile).size() - 2);
        std::unique_ptr<CModel> model = Model(name, xFile, "");
        std::unique_ptr<CModel> other = Model(name + "2", xFile, "");
        // Both models share one loaded file, so what the first render decides about the file also
        // governs the second.
        ASSERT_EQ(model->file, other->file) << xFile;
        m_device.ClearLog();
        model->Render(Matrix4::Identity());
        EXPECT_FALSE(model->bDeferrable) << xFile;
        EXPECT_FALSE(model->file->bDeferralPossible) << xFile;
        EXPECT_TRUE(model->file->deferralVertices.empty()) << xFile;
        EXPECT_GE(m_device.GetDrawCount(), 2u) << xFile; // two meshes or two subsets, drawn at once
        EXPECT_NE(m_device.GetLastDraw().state.fvf, kBatchFvf) << xFile;
        // A second model of the same file is refused without another attempt.
        other->Render(Matrix4::Identity());
        EXPECT_FALSE(other->bDeferrable) << xFile;
        // Nothing pending shows that the second model was drawn directly as well.
        EXPECT_EQ(Batches().GetPendingVertices(), 0u) << xFile;
    }
}

TEST_F(DeferralBufferTest, TextureTransformIsAppliedToTheVerticesOnly) {
    std::unique_ptr<CModel> model = Model("Scroll", "Cube.x", "");
    model->bTextureTransform = true;
    // Row 2 is the translation row for 2D texture coordinates, so this shifts u by 0.5 and v by
    // 0.25.
    model->textureMatrix.m[2][0] = 0.5f;
    model->textureMatrix.m[2][1] = 0.25f;
    model->Render(Matrix4::Identity());
    Batches().Flush(false);
    ASSERT_EQ(m_device.GetDrawCount(), 1u);
    const RecordedDraw& draw = m_device.GetDraw(0);
    // The shift is already in the vertices, so the stage's texture transform stays disabled and
    // the coordinates are not shifted twice.
    EXPECT_EQ(draw.state.Stage(0, StageState::TextureTransformFlags),
              static_cast<uint32_t>(TextureTransform::Disable));
    const std::vector<tDeferralVertex>& source = model->file->deferralVertices;
    for (size_t i = 0; i < source.size(); ++i) {
        EXPECT_FLOAT_EQ(VertexOf(draw, i).u, source[i].u + 0.5f) << i;
        EXPECT_FLOAT_EQ(VertexOf(draw, i).v, source[i].v + 0.25f) << i;
    }
}

TEST_F(DeferralBufferTest, InvalidateReleasesTheBuffersSoTheDeviceCanReset) {
    std::unique_ptr<CModel> model = Model("Reset", "Cube.x", "");
    model->Render(Matrix4::Identity());
    // The first render creates the buffers.
    ASSERT_TRUE(Batches().HasBuffers());
    m_device.EndScene();
    const PresentParameters params = m_device.GetPresentParameters();
    // Default-pool buffers block a reset until they are released.
    EXPECT_TRUE(DeviceFailed(m_device.Reset(params)));
    // Invalidating also drops what was pending, since the buffers holding it are gone.
    Batches().InvalidateDeviceObjects();
    EXPECT_FALSE(Batches().HasBuffers());
    EXPECT_EQ(Batches().GetPendingVertices(), 0u);
    EXPECT_TRUE(DeviceSucceeded(m_device.Reset(params)));
    m_device.BeginScene();
    m_device.ClearLog();
    Batches().Flush(false); // nothing to draw without buffers
    EXPECT_EQ(m_device.GetDrawCount(), 0u);
    // The next render recreates the buffers, and the model stays deferrable.
    model->Render(Matrix4::Identity());
    EXPECT_TRUE(Batches().HasBuffers());
    Batches().Flush(false);
    EXPECT_EQ(m_device.GetDrawCount(), 1u);
    EXPECT_TRUE(model->bDeferrable);
}

TEST_F(DeferralBufferTest, NormalsOfAScaledModelMatchWhatTheDeviceMakesOfADirectDraw) {
    std::unique_ptr<CModel> model = Model("Scaled", "Cube.x", "");
    // A direct draw's normals go through the inverse transpose of root mirror x world; for a
    // uniform scale of 0.5 that doubles them. The batch's world transform is the mirror alone.
    model->Render(Matrix4::Scaling(0.5f, 0.5f, 0.5f) * Matrix4::Translation(1.0f, 2.0f, 3.0f));
    Batches().Flush(false);
    ASSERT_EQ(m_device.GetDrawCount(), 1u);
    const RecordedDraw& draw = m_device.GetDraw(0);
    const std::vector<tDeferralVertex>& source = model->file->deferralVertices;
    for (size_t i = 0; i < source.size(); ++i) {
        const Vec3 n = VertexOf(draw, i).normal;
        // Batch normals are pre-scaled so that the mirror-only world transform yields what a
        // direct draw gets, here twice the source normals.
        EXPECT_NEAR(n.x, 2.0f * source[i].normal.x, 1e-5f) << i;
        EXPECT_NEAR(n.y, 2.0f * source[i].normal.y, 1e-5f) << i;
        EXPECT_NEAR(n.z, 2.0f * source[i].normal.z, 1e-5f) << i;
    }
}
