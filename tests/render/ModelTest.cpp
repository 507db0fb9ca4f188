/*
 * Checks how CModel turns its XML settings into draw state, transforms, bounds, frames, file
 * sharing, clip planes, colours, shadows and hit flashes, using a recording device whose state
 * blocks and draws can be inspected afterwards. Each test writes an X file and a model XML into
 * the game folder, creates the model against the device, renders it and compares the recorded
 * state or the model's fields with expected values. DrawnModel reuses the one name Probe for every
 * case, so it drops the XML cache before each Create. Block looks up the state block a drawn model
 * recorded.
 */
#include "render/Model.h"

#include <cmath>

#include "ModelFixture.h"
#include "data/Options.h"
#include "data/Paths.h"
#include "data/XmlCache.h"
#include "render/D3DFile.h"
#include "render/DeferralBuffer.h"
#include "render/XModelManager.h"
#include "support/XmlFixture.h"

namespace {

// Opposite corners of a cube from -1 to 1 on every axis. The bounding radius test relies on these,
// since its farthest corner (1,1,1) is sqrt(3) from the origin.
float kLo[3] = {-1.0f, -1.0f, -1.0f};
float kHi[3] = {1.0f, 1.0f, 1.0f};

class ModelTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Every test can reference Cube.x without writing it first.
        WriteText("Models/Cube.x", BoxXFile("Cube", kLo, kHi));
    }

    // A model of the cube with `settings`, drawn once so that its draw state block exists.
    std::unique_ptr<CModel> DrawnModel(const std::string& settings) {
        WriteModel("Probe", "Cube.x", settings);
        // Probe.xml is rewritten with new settings on each call, so the cache is dropped to make
        // Create read the new contents.
        XmlCache::DestroyInstance();
        auto model = std::make_unique<CModel>();
        EXPECT_TRUE(model->Create(&m_device, Path("Models/Probe.xml")));
        // The draw state block only exists after the first Render, which is why this helper draws
        // once before returning.
        model->Render(Matrix4::Identity());
        return model;
    }
    const DeviceState& Block(const CModel& model) {
        const StateBlock* block = m_device.FindStateBlock(model.GetDrawStateBlock());
        EXPECT_NE(block, nullptr);
        // If no block is found, the EXPECT above fails and callers read an all-default state
        // instead of dereferencing null.
        static const DeviceState none{};
        return block ? block->values : none;
    }
};

} // namespace

TEST_F(ModelTest, DrawStateBlocksOfEachBlendRecipe) {
    using RS = RenderState;
    using SS = StageState;
    // Both lambdas turn enum values into the raw uint32_t words that DeviceState stores, so they
    // compare directly with the expected fields.
    const auto op = [](TextureOp o) { return static_cast<uint32_t>(o); };
    const auto blend = [](BlendFactor f) { return static_cast<uint32_t>(f); };
    struct tCase {
        const char* name;
        std::string settings;
        // alphaTest also serves as the expected AlphaBlendEnable value, because blending and alpha
        // testing are switched on together in every case.
        uint32_t srcBlend, destBlend, factor, stage0Arg2, stage1Op, alphaTest, zWrite;
    };
    // Every case starts from the same factor, so the only differences come from the alpha and
    // lighting flags.
    const std::string factor = R"(<dwTextureFactor Value="80FF8040"/>)";
    // Alpha function names are matched regardless of case ("add", "Add", "SATURATE"). Only the
    // unlit additive case changes the stored factor: each colour byte of 0x80FF8040 is scaled by
    // its 0x80 alpha (FF to 80, 80 to 40, 40 to 20) and the alpha becomes FF, giving 0xFF804020.
    // Lighting selects Modulate in stage 1, and dynamic lighting with add selects MultiplyAdd.
    const tCase cases[] = {
        {"opaque", factor, 0, 0, 0x80FF8040u, TextureArg::Diffuse, op(TextureOp::Disable), 0, 1},
        {"modulate lit", factor + R"(<bUseAlpha Value="true"/><bEnableLighting Value="true"/>)",
         blend(BlendFactor::SrcAlpha), blend(BlendFactor::InvSrcAlpha), 0x80FF8040u, TextureArg::TFactor,
         op(TextureOp::Modulate), 1, 0},
        {"additive lit",
         factor +
             R"(<bUseAlpha Value="true"/><sAlphaFunction Value="add"/><bEnableDynamicLighting Value="true"/>)",
         blend(BlendFactor::One), blend(BlendFactor::One), 0x80FF8040u,
         TextureArg::TFactor | TextureArg::AlphaReplicate, op(TextureOp::MultiplyAdd), 1, 0},
        {"additive unlit", factor + R"(<bUseAlpha Value="true"/><sAlphaFunction Value="Add"/>)",
         blend(BlendFactor::One), blend(BlendFactor::One), 0xFF804020u, TextureArg::TFactor,
         op(TextureOp::Disable), 1, 0},
        {"saturate", factor + R"(<bUseAlpha Value="true"/><sAlphaFunction Value="SATURATE"/>)",
         blend(BlendFactor::DestColor), blend(BlendFactor::One), 0x80FF8040u, TextureArg::TFactor,
         op(TextureOp::Disable), 1, 0},
    };
    for (const tCase& c : cases) {
        std::unique_ptr<CModel> model = DrawnModel(c.settings);
        const DeviceState& s = Block(*model);
        // The block itself is fetched again because the mask, which records which states the block
        // sets at all, is not part of DeviceState.
        const StateBlock* block = m_device.FindStateBlock(model->GetDrawStateBlock());
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(s.Render(RS::ZEnable), 1u) << c.name;
        EXPECT_EQ(s.Render(RS::ZWriteEnable), c.zWrite) << c.name;
        EXPECT_EQ(s.Render(RS::CullMode), 2u) << c.name;
        EXPECT_EQ(s.Render(RS::AlphaBlendEnable), c.alphaTest) << c.name;
        EXPECT_EQ(s.Render(RS::TextureFactor), c.factor) << c.name;
        EXPECT_EQ(s.Render(RS::AlphaTestEnable), c.alphaTest) << c.name;
        EXPECT_EQ(s.Render(RS::ColorWriteEnable), ColorWrite::All) << c.name;
        EXPECT_EQ(s.Stage(0, SS::ColorArg1), TextureArg::Texture) << c.name;
        EXPECT_EQ(s.Stage(0, SS::ColorArg2), c.stage0Arg2) << c.name;
        EXPECT_EQ(s.Stage(0, SS::ColorOp), op(TextureOp::Modulate)) << c.name;
        EXPECT_EQ(s.Stage(1, SS::ColorOp), c.stage1Op) << c.name;
        EXPECT_EQ(s.Stage(0, SS::MipFilter), 1u) << c.name;
        EXPECT_EQ(s.Stage(1, SS::MagFilter), 1u) << c.name;
        EXPECT_EQ(s.Stage(0, SS::AddressU), static_cast<uint32_t>(TextureAddress::Wrap)) << c.name;
        if (c.alphaTest) {
            EXPECT_EQ(s.Render(RS::SrcBlend), c.srcBlend) << c.name;
            EXPECT_EQ(s.Render(RS::DestBlend), c.destBlend) << c.name;
            EXPECT_EQ(s.Render(RS::AlphaFunc), static_cast<uint32_t>(CompareFunc::Greater)) << c.name;
            // Only the mask is checked for AlphaRef, because the test sets no expected reference
            // value.
            EXPECT_TRUE(block->mask.renderStates[static_cast<int>(RS::AlphaRef)]) << c.name;
        } else {
            // Opaque models leave the blend factors alone.
            EXPECT_FALSE(block->mask.renderStates[static_cast<int>(RS::SrcBlend)]) << c.name;
            // Without alpha, stage 0's alpha takes the vertex diffuse instead of the texture
            // factor.
            EXPECT_EQ(s.Stage(0, SS::AlphaArg2), TextureArg::Diffuse) << c.name;
        }
        // Stage 1's second argument is only meaningful when stage 1 is enabled.
        if (c.stage1Op != op(TextureOp::Disable)) {
            EXPECT_EQ(s.Stage(1, SS::ColorArg2), TextureArg::Diffuse) << c.name;
        }
        // The block was applied for the draw and the lighting follows the flags.
        EXPECT_EQ(m_device.GetState().Render(RS::TextureFactor), c.factor) << c.name;
    }
}

// Dynamic lighting without alpha uses Add in stage 0 in place of the Modulate seen in the blend
// recipes, and it turns device lighting on.
TEST_F(ModelTest, DynamicLightingAloneAddsTheDiffuseColour) {
    std::unique_ptr<CModel> model = DrawnModel(R"(<bEnableDynamicLighting Value="true"/>)");
    EXPECT_EQ(Block(*model).Stage(0, StageState::ColorOp), static_cast<uint32_t>(TextureOp::Add));
    EXPECT_EQ(m_device.GetState().Render(RenderState::Lighting), 1u);
}

TEST_F(ModelTest, SettingsParsing) {
    struct tCase {
        const char* settings;
        bool zWrite;
        int alphaFunction, cullMode, mipFilter;
    };
    // Expected values: bUseAlpha alone turns z writes off unless bZWriteEnable overrides it.
    // alphaFunction is 1 only for "add". cullMode is 2 by default and for the unknown "sideways",
    // 3 for "ccw" and 1 for "None". mipFilter is 1 by default and for the unknown "Cubic", and 2
    // for "linear".
    const tCase cases[] = {
        {R"(<bUseAlpha Value="true"/>)", false, 0, 2, 1},
        {R"(<bUseAlpha Value="true"/><bZWriteEnable Value="true"/>)", true, 0, 2, 1},
        {R"(<sAlphaFunction Value="Multiply"/><sCullMode Value="ccw"/>)", true, 0, 3, 1},
        {R"(<sAlphaFunction Value="add"/><sCullMode Value="sideways"/><sMIPFilter Value="linear"/>)", true, 1,
         2, 2},
        {R"(<sCullMode Value="None"/><sMIPFilter Value="Cubic"/>)", true, 0, 1, 1},
    };
    for (const tCase& c : cases) {
        std::unique_ptr<CModel> model = DrawnModel(c.settings);
        EXPECT_EQ(model->bZWriteEnable, c.zWrite) << c.settings;
        EXPECT_EQ(model->alphaFunction, c.alphaFunction) << c.settings;
        EXPECT_EQ(model->cullMode, c.cullMode) << c.settings;
        EXPECT_EQ(model->mipFilter, c.mipFilter) << c.settings;
        // The parsed z-write flag must also reach the state block.
        EXPECT_EQ(Block(*model).Render(RenderState::ZWriteEnable), c.zWrite ? 1u : 0u) << c.settings;
    }
    // Only the unknown MIP filter is logged; the unknown cull mode falls back silently.
    EXPECT_EQ(CountInLog("Unknown texture filter type met: Cubic. Setting POINT."), 1u);
}

TEST_F(ModelTest, LocalTransformThresholdAndRotation) {
    // Zero position and unit scale count as no local transform, but a scale off by 0.001 already
    // counts.
    EXPECT_FALSE(DrawnModel(R"(<p3Position Value="0,0,0"/><p3Scale Value="1,1,1"/>)")->hasLocalTransform);
    EXPECT_TRUE(DrawnModel(R"(<p3Scale Value="1,1,1.001"/>)")->hasLocalTransform);
    std::unique_ptr<CModel> turned = DrawnModel(R"(<p3Rotation Value="0,0,90"/><p3Position Value="1,2,3"/>)");
    ASSERT_TRUE(turned->hasLocalTransform);
    const Matrix4& m = turned->localMatrix;
    // A 90 degree turn about z in row-vector form: the x row becomes (0,1) and the y row becomes
    // (-1,0).
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1][0], -1.0f, 1e-6f);
    EXPECT_NEAR(m.m[1][1], 0.0f, 1e-6f);
    EXPECT_EQ(m.GetTranslation(), (Vec3{1, 2, 3}));
    // The local transform applies before the world matrix.
    const Matrix4 world = Matrix4::Translation(10, 0, 0);
    const Matrix4 final = turned->FinalMatrix(world);
    // The local translation (1,2) plus the world offset (10,0) gives (11,2).
    EXPECT_NEAR(final.m[3][0], 11.0f, 1e-5f);
    EXPECT_NEAR(final.m[3][1], 2.0f, 1e-5f);
    // The model box ignores the local transform; the radius reaches its farthest corner.
    EXPECT_NEAR(turned->boundingRadius, std::sqrt(3.0f), 1e-5f);
}

TEST_F(ModelTest, TwoDimensionalBoxAndTranslationMapping) {
    // modelBox is expected as x 1..4, y 2..5, z 3..6.
    float lo[3] = {-4, 2, 3}, hi[3] = {-1, 5, 6}; // the root's x mirror gives x from 1 to 4
    WriteText("Models/Flat.x", BoxXFile("Flat", lo, hi));
    WriteModel("Flat", "Flat.x", R"(<b2D Value="true"/>)");
    CModel model;
    ASSERT_TRUE(model.Create(&m_device, Path("Models/Flat.xml")));
    EXPECT_EQ(model.modelBox, (Box3{{1, 2, 3}, {4, 5, 6}}));
    // The 2D world box maps a model point (x,y,z) to (-x,-z,y): x 1..4 becomes -4..-1, z 3..6
    // becomes y -6..-3, and y 2..5 becomes z 2..5.
    EXPECT_EQ(model.GetBoundingBox(Matrix4::Identity()), (Box3{{-4, -6, 2}, {-1, -3, 5}}));
    const Matrix4 final = model.FinalMatrix(Matrix4::Translation(1, 2, 3));
    // The world translation (1,2,3) comes out as (-1,3,-2), a different axis mapping from the
    // box's.
    EXPECT_EQ(final.GetTranslation(), (Vec3{-1, 3, -2}));
}

TEST_F(ModelTest, FrameOrderAndTheShadowFrame) {
    const std::string mesh = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }";
    // Each frame translates one triangle with corners (0,0,0), (1,0,0) and (0,1,0) by x, so the
    // frame at offset x covers x to x+1 before mirroring.
    const auto frame = [&mesh](const std::string& name, int x) {
        return "Frame " + name + " { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) +
               ",0,0,1;; } " + mesh + " }\n";
    };
    WriteText("Models/Exact.x",
              "xof 0302txt 0032\n" + frame("First", 1) + frame("Second", 2) + frame("$ShadowModel", 3));
    WriteText("Models/Upper.x", "xof 0302txt 0032\n" + frame("First", 1) + frame("$SHADOWMODEL", 3));
    WriteModel("Exact", "Exact.x", "");
    WriteModel("Upper", "Upper.x", "");
    CModel exact, upper;
    ASSERT_TRUE(exact.Create(&m_device, Path("Models/Exact.xml")));
    ASSERT_TRUE(upper.Create(&m_device, Path("Models/Upper.xml")));

    // Siblings end up in the reverse of their file order.
    ASSERT_NE(exact.file->child, nullptr);
    EXPECT_EQ(exact.file->child->name, "$ShadowModel");
    EXPECT_EQ(exact.file->child->next->name, "Second");
    EXPECT_EQ(exact.file->child->next->next->name, "First");
    // The shadow frame is found among the children, and here it is the first child after the
    // reversal.
    EXPECT_EQ(exact.file->shadowFrame, exact.file->child.get());
    EXPECT_EQ(exact.file->name, "CD3DFile_Root");

    m_device.ClearLog();
    exact.Render(Matrix4::Identity());
    // Two draws: First and Second. The exactly named shadow frame is skipped.
    ASSERT_EQ(m_device.GetDrawCount(), 2u);
    // Frame matrix times the root's mirror: the frames' x offsets come out negated.
    EXPECT_EQ(m_device.GetDraw(0).state.Transform(TransformType::World).m[3][0], -2.0f);
    EXPECT_EQ(m_device.GetDraw(1).state.Transform(TransformType::World).m[3][0], -1.0f);
    // The box leaves the shadow frame (x from -4 to -3) out.
    EXPECT_EQ(exact.modelBox.vMin.x, -3.0f);

    // Found whatever its case, but drawn unless the name is exact.
    EXPECT_NE(upper.file->shadowFrame, nullptr);
    m_device.ClearLog();
    upper.Render(Matrix4::Identity());
    // The $SHADOWMODEL frame counts as the shadow frame but is still drawn together with First.
    EXPECT_EQ(m_device.GetDrawCount(), 2u);
}

TEST_F(ModelTest, CachableModelsShareAcrossLetterCaseAndUncachableOnesOwnACopy) {
    WriteModel("A", "Cube.x", "");
    // Names that differ only in letter case resolve to one cached file.
    WriteModel("B", "CUBE.X", "");
    WriteModel("Own", "cube.x", R"(<bCachable Value="false"/>)");
    CModel a, b, own;
    ASSERT_TRUE(a.Create(&m_device, Path("Models/A.xml")));
    ASSERT_TRUE(b.Create(&m_device, Path("Models/B.xml")));
    ASSERT_TRUE(own.Create(&m_device, Path("Models/Own.xml")));
    EXPECT_EQ(a.file, b.file);
    EXPECT_NE(own.file, a.file);
    EXPECT_TRUE(own.OwnsFile());
    // Both cachable models share one manager entry; the uncachable copy is not registered.
    EXPECT_EQ(CXModelManager::GetInstance().GetItems().size(), 1u);
    EXPECT_EQ(CountInLog("-- first time."), 1u);
    EXPECT_EQ(CountInLog("GetModuleByFileName( \""), 1u);
    // The X file is built twice: once for the shared entry and once for the private copy.
    EXPECT_EQ(CountInLog("Created X-Model from generic file: "), 2u);

    // Device events reach the private copy through its model.
    CD3DMesh& mesh = *own.file->child->mesh;
    own.InvalidateDeviceObjects();
    EXPECT_FALSE(mesh.IsPrepared());
    own.RestoreDeviceObjects();
    EXPECT_TRUE(mesh.IsPrepared());
    own.DeleteDeviceObjects();
    // Deleting device objects releases the private copy's frames.
    EXPECT_EQ(own.file->child, nullptr);
    // The shared file is untouched by events sent to the uncachable model.
    EXPECT_TRUE(a.file->child->mesh->IsPrepared());
}

TEST_F(ModelTest, ClipPlanesGoToWorldSpaceAndEndDeferral) {
    std::unique_ptr<CModel> model = DrawnModel(R"(<bDeferrable Value="true"/>)");
    // AddClipPlane returns the new plane's index, and SetClipPlane replaces that plane in place.
    EXPECT_EQ(model->AddClipPlane({1, 0, 0, 0.5f}), 0u);
    model->SetClipPlane(0, {1, 0, 0, 0.25f});
    CDeferralBuffer::GetInstance().Flush(false); // the first draw went into the batch
    m_device.ClearLog();
    // The z translation leaves the distance of a plane with an x-only normal unchanged.
    model->Render(Matrix4::Translation(0, 0, 5));
    // Rendering with a clip plane turns deferral off, so this draw goes straight to the device.
    EXPECT_FALSE(model->bDeferrable);
    ASSERT_EQ(m_device.GetDrawCount(), 1u);
    const DeviceState& drawn = m_device.GetDraw(0).state;
    EXPECT_EQ(drawn.Render(RenderState::ClipPlaneEnable), 1u);
    // Through the root's x mirror: x >= -0.25 in model space is -x >= -0.25 in the world.
    EXPECT_EQ(drawn.clipPlanes[0], (ClipPlane{-1, 0, 0, 0.25f}));
    // Clipping is switched off again after the draw.
    EXPECT_EQ(m_device.GetState().Render(RenderState::ClipPlaneEnable), 0u);
}

TEST_F(ModelTest, ColourChangesDropTheStateBlocks) {
    std::unique_ptr<CModel> model = DrawnModel("");
    const StateBlockHandle first = model->GetDrawStateBlock();
    ASSERT_NE(first, 0u);
    // Changing alpha destroys the cached block on the device and clears the handle, so the next
    // Render rebuilds it.
    model->SetAlpha(0x40);
    EXPECT_EQ(model->GetDrawStateBlock(), 0u);
    EXPECT_EQ(m_device.FindStateBlock(first), nullptr);
    EXPECT_EQ(model->GetAlpha(), 0x40);
    // Alpha 0x40 replaces the top byte of the default white factor: 0x40FFFFFF.
    EXPECT_EQ(model->textureFactor, 0x40FFFFFFu);
    model->Render(Matrix4::Identity());
    EXPECT_EQ(Block(*model).Render(RenderState::TextureFactor), 0x40FFFFFFu);
    model->SetColor(0x11223344u);
    EXPECT_EQ(model->GetDrawStateBlock(), 0u);
    // SetColor takes the whole word, so its top byte 0x11 becomes the alpha.
    EXPECT_EQ(model->GetAlpha(), 0x11);
}

TEST_F(ModelTest, BrokenInputsAreRefusedWithTheirLines) {
    // The root tag is misspelled "Modell", which Create rejects with a logged reason.
    WriteXmlAsLbm(m_game, "Models/Wrong.xml", R"(<Modell Name="x"><FileName Value="Cube.x"/></Modell>)");
    // The X file is cut after 200 characters, so parsing it fails.
    WriteText("Models/Cut.x", BoxXFile("Cut", kLo, kHi).substr(0, 200));
    WriteModel("Cut", "Cut.x", R"(<bUseAlpha Value="true"/>)");
    WriteModel("Absent", "Absent.x", "");
    CModel model;
    EXPECT_FALSE(model.Create(&m_device, Path("Models/Wrong.xml")));
    EXPECT_EQ(CountInLog("Failed to create Model by XML: " + Path("Models/Wrong.xml") +
                         " -- tag name must be \"Model\"."),
              1u);
    EXPECT_FALSE(model.Create(&m_device, Path("Models/Cut.xml")));
    // After a failed Create the model is back at its defaults: the bUseAlpha setting from Cut.xml
    // has not been kept, z writes are on, and there is no name or file.
    EXPECT_FALSE(model.bUseAlpha);
    EXPECT_TRUE(model.bZWriteEnable);
    EXPECT_TRUE(model.name.empty());
    EXPECT_EQ(model.file, nullptr);
    EXPECT_FALSE(model.Create(&m_device, Path("Models/Absent.xml")));
    // X file paths in the log are the normalised folder joined with a backslash.
    EXPECT_EQ(CountInLog("Failed to create X-Model: " + NormalisePath(Path("Models")) + "\\Cut.x"), 1u);
    EXPECT_EQ(CountInLog("Failed to create X-Model: " + NormalisePath(Path("Models")) + "\\Absent.x"), 1u);
    // The XML file itself does not exist.
    EXPECT_FALSE(model.Create(&m_device, Path("Models/Nothing.xml")));
    model.Render(Matrix4::Identity()); // nothing to draw, nothing breaks
    EXPECT_EQ(m_device.GetDrawCount(), 0u);
}

TEST_F(ModelTest, CustomTextureAndSpecularReachEverySubset) {
    // A 2 pixel TGA image in a uniform colour serves as the custom texture.
    m_game.WriteBytes("Models/Skin.tga", TgaImage(2, 0xFF808080).data(), TgaImage(2, 0xFF808080).size());
    std::unique_ptr<CModel> model = DrawnModel(
        R"(<sCustomTexture Value="Skin.tga"/><bEnableSpecular Value="true"/><p3SpecularColor Value="0.5,0.25,1"/>)"
        R"(<fSpecularPower Value="20"/>)");
    const CD3DMesh& mesh = *model->file->child->mesh;
    ASSERT_EQ(mesh.textures.size(), 1u);
    EXPECT_NE(mesh.textures[0], nullptr);
    EXPECT_EQ(mesh.materials[0].specular, (ColorValue{0.5f, 0.25f, 1.0f, 1.0f}));
    EXPECT_EQ(mesh.materials[0].power, 20.0f);
    // Ambient is expected to be all zero once the specular settings are applied.
    EXPECT_EQ(mesh.materials[0].ambient, (ColorValue{}));
    EXPECT_EQ(Block(*model).Render(RenderState::SpecularEnable), 1u);
    EXPECT_EQ(m_device.GetLastDraw().state.textures[0], mesh.textures[0]);
    // Cube.x is cachable by default, so applying the custom texture logs a warning.
    EXPECT_EQ(CountInLog("CModel::Create(): Warning! Applying custom texture to cacheable mesh ("), 1u);
}

TEST_F(ModelTest, ShadowVolumeOfAClosedBoxIsItsSilhouetteDrawnTwice) {
    WriteText("Models/Caster.x", BoxXFile("$ShadowModel", kLo, kHi));
    WriteModel("Caster", "Caster.x", R"(<bCastShadow Value="true"/>)");
    CModel caster;
    ASSERT_TRUE(caster.Create(&m_device, Path("Models/Caster.xml")));
    // The light points straight along +z, toward one face of the box.
    CGlobalOptions::GetInstance().p3LightVector = {0.0f, 0.0f, 1.0f};
    m_device.ClearLog();
    caster.RenderShadow(Matrix4::Identity());
    ASSERT_EQ(m_device.GetDrawCount(), 2u);
    // Lit straight along z, the four edges around the lit face form the loop: 8 triangles.
    const RecordedDraw& increment = m_device.GetDraw(0);
    const RecordedDraw& decrement = m_device.GetDraw(1);
    // Each of the 4 silhouette edges becomes a quad of two triangles.
    EXPECT_EQ(increment.primitiveCount, 8u);
    EXPECT_EQ(increment.state.Render(RenderState::StencilPass), static_cast<uint32_t>(StencilOp::Incr));
    EXPECT_EQ(increment.state.Render(RenderState::CullMode),
              static_cast<uint32_t>(CullMode::CounterClockwise));
    EXPECT_EQ(decrement.state.Render(RenderState::StencilPass), static_cast<uint32_t>(StencilOp::Decr));
    EXPECT_EQ(decrement.state.Render(RenderState::ColorWriteEnable), 0u);
    EXPECT_EQ(decrement.state.Render(RenderState::StencilEnable), 1u);
    // Afterwards the device is back to normal drawing.
    EXPECT_EQ(m_device.GetState().Render(RenderState::StencilEnable), 0u);
    EXPECT_EQ(m_device.GetState().Render(RenderState::ZWriteEnable), 1u);
    // Its mesh is not drawn with the model; a model without a shadow frame casts nothing.
    m_device.ClearLog();
    caster.Render(Matrix4::Identity());
    // The caster has no other frame, so a normal render draws nothing.
    EXPECT_EQ(m_device.GetDrawCount(), 0u);
    std::unique_ptr<CModel> plain = DrawnModel(R"(<bCastShadow Value="true"/>)");
    m_device.ClearLog();
    plain->RenderShadow(Matrix4::Identity());
    // Cube.x has no $ShadowModel frame, so bCastShadow alone produces no volume.
    EXPECT_EQ(m_device.GetDrawCount(), 0u);
}

// A struck opaque hull draws with the flash added in the second stage, and leaves the device as
// its state block would for whatever comes next. A model drawn with alpha keeps its factor for
// the alpha and does not flash; a batched one is drawn on its own while it flashes.
TEST_F(ModelTest, HitFlashAddsItsColourToAnOpaqueModelForItsDrawOnly) {
    struct tCase {
        const char* name;
        std::string settings;
        bool flashes;
    } cases[] = {
        {"opaque", R"(<bEnableLighting Value="true"/>)", true},
        {"batched", R"(<bDeferrable Value="true"/>)", true},
        {"alpha", R"(<bUseAlpha Value="true"/><dwTextureFactor Value="80FFFFFF"/>)", false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CModel> model = DrawnModel(c.settings);
        // The batched case's first draw is flushed here so the count below sees only the flash
        // draw.
        CDeferralBuffer::GetInstance().Flush(false);
        model->hitFlash = 0x804020u;
        m_device.ClearLog();
        model->Render(Matrix4::Identity());
        ASSERT_EQ(m_device.GetDrawCount(), 1u);
        const DeviceState& drawn = m_device.GetDraw(0).state;
        if (c.flashes) {
            // The 0x804020 flash has no alpha byte, and it reaches the device with alpha 0xFF.
            EXPECT_EQ(drawn.Render(RenderState::TextureFactor), 0xFF804020u);
            EXPECT_EQ(drawn.Stage(1, StageState::ColorOp), static_cast<uint32_t>(TextureOp::Add));
            EXPECT_EQ(drawn.Stage(1, StageState::ColorArg1), TextureArg::Current);
            EXPECT_EQ(drawn.Stage(1, StageState::ColorArg2), TextureArg::TFactor);
        } else {
            EXPECT_EQ(drawn.Render(RenderState::TextureFactor), 0x80FFFFFFu);
            EXPECT_EQ(drawn.Stage(1, StageState::ColorOp), static_cast<uint32_t>(TextureOp::Disable));
        }
        // After the draw the device holds what the state block sets, with stage 1 disabled and the
        // model's own factor, not the flash.
        EXPECT_EQ(m_device.GetState().Stage(1, StageState::ColorOp), static_cast<uint32_t>(TextureOp::Disable));
        EXPECT_EQ(m_device.GetState().Render(RenderState::TextureFactor), model->textureFactor);
        model->hitFlash = 0;
        m_device.ClearLog();
        model->Render(Matrix4::Identity());
        // Flushing covers the batched case, whose unflashed draw may still be queued.
        CDeferralBuffer::GetInstance().Flush(false);
        ASSERT_GE(m_device.GetDrawCount(), 1u);
        EXPECT_EQ(m_device.GetLastDraw().state.Stage(1, StageState::ColorOp),
                  static_cast<uint32_t>(TextureOp::Disable));
    }
}
