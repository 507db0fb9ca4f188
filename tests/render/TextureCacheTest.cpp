/*
 * Checks CTextureCache against a recording device: that every spelling of a path yields one cached
 * texture, which image is chosen from loose files and a group file, that failures are cached too,
 * and how names are reported. The fixture runs each test from the game folder, because relative
 * requests are resolved from the current folder. It restores the previous folder afterwards. Width
 * reads a texture's top level to tell which source image was loaded.
 */
#include "render/TextureCache.h"

#include <cstring>
#include <unistd.h>

#include "ModelFixture.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"
#include "support/GroupFileBuilder.h"

namespace {

// Returns 0 for null or when the level description cannot be read, so a failed load shows up as
// width 0.
uint32_t Width(const Texture* texture) {
    SurfaceDesc desc;
    if (!texture || texture->GetLevelDesc(0, desc) < 0)
        return 0;
    return desc.width;
}

class TextureCacheTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Relative requests are taken from the current folder.
        ASSERT_TRUE(FileSystem::CreateFolders(Path("Textures")));
        m_previous = FileSystem::GetCurrentFolder();
        ASSERT_EQ(chdir(m_game.Host().c_str()), 0);
    }
    void TearDown() override {
        // The saved folder is in the engine's form, so it is converted back to a host path for
        // chdir.
        ASSERT_EQ(chdir(FileSystem::ToHostPath(m_previous).c_str()), 0);
        ModelFixture::TearDown();
    }
    void WriteImage(const std::string& relative, const std::string& bytes) {
        m_game.WriteBytes(relative, bytes.data(), bytes.size());
    }

    std::string m_previous;
};

} // namespace

TEST_F(TextureCacheTest, OneTextureForEverySpellingOfItsPath) {
    WriteImage("Textures/Hull.tga", TgaImage(2, 0xFF112233));
    CTextureCache& cache = CTextureCache::GetInstance();
    Texture* first = cache.LoadTexture(m_device, "Textures\\Hull.tga");
    ASSERT_NE(first, nullptr);
    // A backslash versus a slash and different letter case still hit the same entry, even with
    // different load parameters.
    EXPECT_EQ(cache.LoadTexture(m_device, "textures/HULL.TGA", FontTextureParams()), first);
    EXPECT_EQ(cache.GetItems().size(), 1u);
    const std::string normalised = NormalisePath(Path("Textures/Hull.tga"));
    EXPECT_EQ(CountInLog("LoadTexture( \"" + normalised + "\" ) -- cached."), 1u);
    // The first load is logged under the .dds spelling of the path.
    EXPECT_EQ(CountInLog("LoadTexture( \"" + normalised.substr(0, normalised.size() - 3) +
                         "dds\" ) -- loaded generic texture."),
              1u);
    EXPECT_EQ(CountInLog("Request to LoadTexture( \"textures/HULL.TGA\" )."), 1u);
    // The reported name is the normalised path, not the spelling of either request.
    EXPECT_STREQ(cache.GetTextureName(first), normalised.c_str());
}

TEST_F(TextureCacheTest, DdsOfTheSameNameWinsAndLooseComesBeforeGrouped) {
    // Loose TGA (2 wide) and loose DDS (4 wide): the DDS is taken.
    WriteImage("Textures/Both.tga", TgaImage(2, 0xFF0000FF));
    WriteImage("Textures/Both.dds", DdsImage(4, 0xFF00FF00));
    // Loose TGA, DDS only in the group file (8 wide): the loose TGA is taken.
    WriteImage("Textures/Mixed.tga", TgaImage(2, 0xFF0000FF));
    // Nothing loose: the grouped DDS comes before the grouped TGA.
    GrpDirSpec root;
    // Group entries are lowercase while the requests are mixed case, so grouped lookup ignores
    // case.
    GrpDirSpec textures{"textures", {}, {}};
    textures.files.push_back({"mixed.dds", DdsImage(8, 0xFFFFFFFF)});
    textures.files.push_back({"grouped.dds", DdsImage(8, 0xFFFFFFFF)});
    textures.files.push_back({"grouped.tga", TgaImage(2, 0xFFFFFFFF)});
    textures.files.push_back({"onlytga.tga", TgaImage(2, 0xFFFFFFFF)});
    root.dirs.push_back(textures);
    OpenGroup(BuildGroupFile(root));

    CTextureCache& cache = CTextureCache::GetInstance();
    // Widths 2, 4 and 8 tell the sources apart. The order shown is loose DDS, then loose TGA, then
    // grouped DDS, then grouped TGA.
    EXPECT_EQ(Width(cache.LoadTexture(m_device, "Textures/Both.tga")), 4u);
    EXPECT_EQ(Width(cache.LoadTexture(m_device, "Textures/Mixed.tga")), 2u);
    EXPECT_EQ(Width(cache.LoadTexture(m_device, "Textures/Grouped.tga")), 8u);
    EXPECT_EQ(Width(cache.LoadTexture(m_device, "Textures/OnlyTga.tga")), 2u);
    EXPECT_EQ(CountInLog("-- loaded generic DDS."), 1u);
    EXPECT_EQ(CountInLog("-- loaded grouped DDS."), 1u);
    EXPECT_EQ(CountInLog("onlytga.tga\" ) -- loaded grouped TGA."), 1u);
}

TEST_F(TextureCacheTest, AFailureIsCachedAndReleaseAllForgetsEverything) {
    WriteImage("Textures/Broken.tga", "not an image at all");
    CTextureCache& cache = CTextureCache::GetInstance();
    EXPECT_EQ(cache.LoadTexture(m_device, "Textures/Missing.tga"), nullptr);
    EXPECT_EQ(cache.LoadTexture(m_device, "Textures/Missing.tga"), nullptr);
    EXPECT_EQ(cache.LoadTexture(m_device, "Textures/Broken.tga"), nullptr);
    // A missing file fails once; the repeat request returns the cached failure without another
    // attempt.
    EXPECT_EQ(CountInLog("missing.tga\" ) -- failed."), 1u);
    EXPECT_EQ(CountInLog("missing.tga\" ) -- cached."), 1u);
    EXPECT_EQ(CountInLog("broken.tga\" ) -- failed."), 1u);
    // Both failures stay as entries, which is what makes the repeat a cache hit.
    EXPECT_EQ(cache.GetItems().size(), 2u);

    RecordingDevice other(4, 4);
    std::unique_ptr<Texture> foreign;
    ASSERT_EQ(other.CreateTexture(1, 1, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, foreign), kDeviceOk);
    // A texture the cache never loaded gets the same fixed name as null.
    EXPECT_STREQ(cache.GetTextureName(foreign.get()), "Invalid texture name!");
    EXPECT_STREQ(cache.GetTextureName(nullptr), "Invalid texture name!");
    cache.ReleaseAll();
    EXPECT_TRUE(cache.GetItems().empty());
}

TEST(TextureFormatNameTest, NamesWithAndWithoutPrefix) {
    // A D3DFMT_ prefix is added by default, and false drops it.
    EXPECT_STREQ(GetD3DFormatName(PixelFormat::A8R8G8B8), "D3DFMT_A8R8G8B8");
    EXPECT_STREQ(GetD3DFormatName(PixelFormat::D24S8, false), "D24S8");
    EXPECT_STREQ(GetD3DFormatName(PixelFormat::Dxt1), "D3DFMT_DXT1");
    EXPECT_STREQ(GetD3DFormatName(PixelFormat::Dxt5, false), "DXT5");
    EXPECT_STREQ(GetD3DFormatName(PixelFormat::Unknown), "D3DFMT_UNKNOWN");
    // An unlisted value gives "Unknown format" with or without the prefix flag.
    EXPECT_STREQ(GetD3DFormatName(static_cast<PixelFormat>(99)), "Unknown format");
    EXPECT_STREQ(GetD3DFormatName(static_cast<PixelFormat>(99), false), "Unknown format");
}
