// Runs the built `vltool icon` on a small game folder (genmesh's cube under a texture of our own,
// alone or as the parts of an entity, loose or packed into the group file) and reads the icons
// back.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"

namespace {

namespace stdfs = std::filesystem;

// The tool sits in a bin folder beside the game folder. Without VL_GAME_DIR, the shell finds
// vltool on its PATH. A run that does not exit normally gives -1.
int Vltool(const std::string& args) {
    const char* game = std::getenv("VL_GAME_DIR");
    const std::string tool =
        game ? (stdfs::path(game).parent_path() / "bin" / "vltool").string() : std::string("vltool");
    const std::string command = "'" + tool + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A decoded icon with one 0xAARRGGBB value per pixel, stored row by row, so pixel (x, y) is at y *
// width + x.
struct tIcon {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;

    [[nodiscard]] uint32_t At(uint32_t x, uint32_t y) const { return argb[size_t(y) * width + x]; }
};

// Channel helpers. For 0xFFC02010: Alpha gives 255, Red gives 0xC0, Green 0x20 and Blue 0x10.
uint32_t Alpha(uint32_t c) {
    return c >> 24;
}
uint32_t Red(uint32_t c) {
    return (c >> 16) & 0xFF;
}
uint32_t Green(uint32_t c) {
    return (c >> 8) & 0xFF;
}
uint32_t Blue(uint32_t c) {
    return c & 0xFF;
}

// Groups of touching (4-neighbour) pixels that are not transparent.
int CountShapes(const tIcon& icon) {
    // Flood fill with an explicit stack. Each pixel that is not transparent and not yet reached
    // starts a new shape, and its whole 4-connected region is then marked.
    std::vector<bool> seen(icon.argb.size());
    int shapes = 0;
    for (size_t start = 0; start < icon.argb.size(); ++start) {
        if (seen[start] || Alpha(icon.argb[start]) == 0)
            continue;
        ++shapes;
        std::vector<size_t> pending = {start};
        seen[start] = true;
        while (!pending.empty()) {
            const size_t i = pending.back();
            pending.pop_back();
            const uint32_t x = uint32_t(i % icon.width), y = uint32_t(i / icon.width);
            // A neighbour off the image is replaced by i itself, which is already marked, so it is
            // skipped. This also stops x = width - 1 from stepping to x = 0 on the next row.
            const size_t next[4] = {x > 0 ? i - 1 : i, x + 1 < icon.width ? i + 1 : i,
                                    y > 0 ? i - icon.width : i, y + 1 < icon.height ? i + icon.width : i};
            for (size_t n : next)
                if (!seen[n] && Alpha(icon.argb[n]) > 0) {
                    seen[n] = true;
                    pending.push_back(n);
                }
        }
    }
    return shapes;
}

class IconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // genmesh writes the models first; then its hull texture is overwritten. The texture is an
        // 18-byte header followed by side × side = 16 pixels of four bytes each.
        ASSERT_EQ(Vltool("genmesh '" + game.Host() + "'"), 0);
        // A plain dark-red texture in place of the hull plating, so colours can be judged.
        const uint32_t side = 4;
        std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, side, 0, side, 0, 32, 0x28};
        for (uint32_t i = 0; i < side * side; ++i)
            tga.insert(tga.end(), {0x10, 0x20, 0xC0, 0xFF});
        game.WriteBytes("Models/Hull.tga", tga.data(), tga.size());
        // Cube.xml wraps genmesh's Box.x and is the model most tests render.
        WriteXmlAsLbm(game, "Models/Cube.xml", R"(<Model Name="Cube"><FileName Value="Box.x"/></Model>)");
    }

    // Renders `file` at `size` and decodes the PNG; an empty icon when vltool failed.
    tIcon Render(const std::string& file, int size) {
        // Any out.png left by an earlier call is removed first, so a failed run cannot hand back
        // an old image. Every failure returns width 0, which the callers' ASSERTs on width catch.
        tIcon icon;
        const std::string out = game.Host() + "/out.png";
        std::error_code ec;
        stdfs::remove(out, ec);
        if (Vltool("icon '" + game.Host() + "' " + file + " " + std::to_string(size) + " '" + out + "'") != 0)
            return icon;
        std::vector<uint8_t> bytes;
        DecodedImage image;
        if (!FileSystem::ReadFile(FileSystem::FromHostPath(out), bytes) ||
            DeviceFailed(DecodeImage(bytes.data(), bytes.size(), image)) ||
            !LevelToArgb(image.format, image.width, image.height, image.levels[0].data(),
                         image.levels[0].size(), icon.argb))
            return icon;
        icon.width = image.width;
        icon.height = image.height;
        return icon;
    }

    TempFolder game;
};

TEST_F(IconTest, ModelFillsTheSquareCentredOnATransparentBackground) {
    for (int size : {64, 128}) {
        const tIcon icon = Render("Models/Cube.xml", size);
        ASSERT_EQ(icon.width, uint32_t(size));
        ASSERT_EQ(icon.height, uint32_t(size));
        // The box of non-transparent pixels starts inverted (left = width, right = 0), so the
        // first opaque pixel sets all four edges.
        uint32_t left = icon.width, right = 0, top = icon.height, bottom = 0;
        for (uint32_t y = 0; y < icon.height; ++y)
            for (uint32_t x = 0; x < icon.width; ++x)
                if (Alpha(icon.At(x, y)) > 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        const uint32_t half = uint32_t(size / 2);
        EXPECT_EQ(Alpha(icon.At(half, half)), 255u) << size;
        // A margin all round, the wider side nearly filled, and the model in the middle.
        EXPECT_GT(left, 0u) << size;
        EXPECT_GT(top, 0u) << size;
        EXPECT_LT(right, icon.width - 1) << size;
        EXPECT_LT(bottom, icon.height - 1) << size;
        // The larger side of the box must reach 85% of the icon: 54 pixels at 64 (5440 / 100) and
        // 108 at 128.
        EXPECT_GE(std::max(right - left, bottom - top) + 1, uint32_t(size * 85 / 100)) << size;
        // The box's centre must lie within 1.5 pixels of the icon's centre, for example 31.5 at
        // size 64.
        EXPECT_NEAR(double(left + right) / 2, double(size - 1) / 2, 1.5) << size;
        EXPECT_NEAR(double(top + bottom) / 2, double(size - 1) / 2, 1.5) << size;
    }
}

// Only fully opaque pixels are judged. Each must lean red like the texture, and the red channel
// must vary by more than 40 across the cube's faces.
TEST_F(IconTest, TextureAndLightShadeTheModel) {
    const tIcon icon = Render("Models/Cube.xml", 64);
    ASSERT_EQ(icon.width, 64u);
    uint32_t darkest = 255, brightest = 0, opaque = 0;
    for (uint32_t c : icon.argb) {
        if (Alpha(c) != 255)
            continue;
        ++opaque;
        EXPECT_GT(Red(c), Green(c));
        EXPECT_GT(Red(c), Blue(c));
        darkest = std::min(darkest, Red(c));
        brightest = std::max(brightest, Red(c));
    }
    // More than a quarter of the icon, 1024 of 4096 pixels, must be opaque.
    EXPECT_GT(opaque, 64u * 64u / 4);
    // Three faces of the cube show, each turned differently to the light.
    EXPECT_GT(brightest, darkest + 40);
}

TEST_F(IconTest, EntityDrawsItsModelAndItsPartsInTheirPlaces) {
    // A hull-less carrier with two cubes far apart, one named by a path relative to the carrier.
    WriteXmlAsLbm(game, "Entities/Pair/Pair.xml", R"(<Entity Name="Pair"><SubEntityList>
        <SubEntity FileName="Part.xml" p3Position="-4,0,0"/>
        <SubEntity FileName="..\Pair\Part.xml" p3Position="4,0,0" p3Rotation="0,0,45"/>
        </SubEntityList></Entity>)");
    WriteXmlAsLbm(game, "Entities/Pair/Part.xml",
                  R"(<Entity Name="Part"><Model FileName="Cube.xml"/></Entity>)");
    const tIcon single = Render("Entities/Pair/Part.xml", 64);
    const tIcon pair = Render("Entities/Pair/Pair.xml", 64);
    ASSERT_EQ(single.width, 64u);
    ASSERT_EQ(pair.width, 64u);
    // An entity made of one model renders pixel for pixel like that model alone.
    EXPECT_EQ(single.argb, Render("Models/Cube.xml", 64).argb);
    // Two separate shapes with empty space between them.
    EXPECT_EQ(CountShapes(single), 1);
    EXPECT_EQ(CountShapes(pair), 2);
    // The icon's centre falls in the gap between the pair but inside the single cube.
    EXPECT_EQ(Alpha(pair.At(32, 32)), 0u);
    EXPECT_EQ(Alpha(single.At(32, 32)), 255u);
}

TEST_F(IconTest, ModelInsideTheGroupFileDrawsLikeTheLooseOne) {
    const tIcon loose = Render("Models/Cube.xml", 64);
    ASSERT_EQ(loose.width, 64u);
    std::error_code ec;
    stdfs::create_directories(game.Host() + "/packed", ec);
    // The group file's root holds the folder's contents; the game looks for Models\ inside it.
    stdfs::rename(game.Host() + "/Models", game.Host() + "/packed/Models", ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(Vltool("grp pack '" + game.Host() + "/packed' '" + game.Host() + "/VoidLancer.grp'"), 0);
    ASSERT_FALSE(stdfs::exists(game.Host() + "/Models"));
    const tIcon packed = Render("Models/Cube.xml", 64);
    ASSERT_EQ(packed.width, 64u);
    EXPECT_EQ(packed.argb, loose.argb);
}

TEST_F(IconTest, BadArgumentsAndBrokenModelsFailWithoutAnIcon) {
    WriteXmlAsLbm(game, "Models/NoMesh.xml", R"(<Model Name="NoMesh"><FileName Value="Missing.x"/></Model>)");
    WriteXmlAsLbm(game, "Models/NoFile.xml",
                  R"(<Model Name="NoFile"><bEnableLighting Value="true"/></Model>)");
    WriteXmlAsLbm(game, "Models/Broken.xml", R"(<Model Name="Broken"><FileName Value="Broken.x"/></Model>)");
    game.WriteText("Models/Broken.x", "xof 0302txt 0032\nFrame A { Mesh M { 3; 0;0;0;, 1;0;");
    WriteXmlAsLbm(game, "Models/Empty.xml", R"(<Model Name="Empty"><FileName Value="Empty.x"/></Model>)");
    game.WriteText("Models/Empty.x", "xof 0302txt 0032\nFrame A {\n}\n");
    WriteXmlAsLbm(game, "Entities/Loop.xml",
                  R"(<Entity Name="Loop"><Model FileName="Cube.xml"/><SubEntityList>
                     <SubEntity FileName="Loop.xml"/></SubEntityList></Entity>)");
    WriteXmlAsLbm(game, "Entities/BadPart.xml",
                  R"(<Entity Name="BadPart"><Model FileName="Cube.xml"/><SubEntityList>
                     <SubEntity FileName="Absent.xml"/></SubEntityList></Entity>)");
    WriteXmlAsLbm(game, "Entities/NoModel.xml", R"(<Entity Name="NoModel"><AIList/></Entity>)");
    WriteXmlAsLbm(game, "Scenes/Scene.xml", R"(<Scene Name="Scene"/>)");
    // The quotes keep the output path one shell word.
    const std::string out = "'" + game.Host() + "/out.png'";
    const std::string folder = "'" + game.Host() + "' ";
    // Sizes 8 and 2048, a non-number "64x", a missing output and an extra argument are usage
    // errors (2). A missing, mesh-less, fileless, truncated or empty model, a self-including
    // entity, a missing part, an entity with no model and a scene file all fail with 1.
    const struct {
        std::string arguments;
        int exitCode;
    } cases[] = {
        {folder + "Models/Cube.xml 8 " + out, 2},           {folder + "Models/Cube.xml 2048 " + out, 2},
        {folder + "Models/Cube.xml 64x " + out, 2},         {folder + "Models/Cube.xml 64", 2},
        {folder + "Models/Cube.xml 64 " + out + " 128", 2}, {folder + "Models/Absent.xml 64 " + out, 1},
        {folder + "Models/NoMesh.xml 64 " + out, 1},        {folder + "Models/NoFile.xml 64 " + out, 1},
        {folder + "Models/Broken.xml 64 " + out, 1},        {folder + "Models/Empty.xml 64 " + out, 1},
        {folder + "Entities/Loop.xml 64 " + out, 1},        {folder + "Entities/BadPart.xml 64 " + out, 1},
        {folder + "Entities/NoModel.xml 64 " + out, 1},     {folder + "Scenes/Scene.xml 64 " + out, 1},
    };
    // No case here may leave out.png behind, so even a partly written icon after an error is
    // caught.
    for (const auto& c : cases) {
        EXPECT_EQ(Vltool("icon " + c.arguments), c.exitCode) << c.arguments;
        EXPECT_FALSE(game.Has("out.png")) << c.arguments;
    }
}

} // namespace
