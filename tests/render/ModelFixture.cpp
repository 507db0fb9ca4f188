/*
 * Prepares a temporary game folder and fresh singletons for each model test, and builds the files
 * those tests write. SetUp points the game at the folder, creates the log folder, destroys the
 * cached singletons, raises the debug level and opens a scene on the recording device. TearDown
 * destroys the singletons again. The log helpers read the file at the log singleton's path.
 * BoxXFile, TgaImage and DdsImage only build bytes in memory, which the caller then writes.
 */
#include "ModelFixture.h"

#include <cstdio>
#include <vector>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/CameraManager.h"
#include "platform/FileSystem.h"
#include "render/DeferralBuffer.h"
#include "render/LightManager.h"
#include "render/TextureCache.h"
#include "render/XModelManager.h"
#include "support/XmlFixture.h"

void ModelFixture::SetUp() {
    m_game.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    // Destroying the singletons here means no state from an earlier test survives into this one.
    ResetSingletons();
    // CGlobalOptions is not among the reset singletons, so this level also stays set for later
    // tests.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 4;
    m_device.BeginScene();
}

void ModelFixture::TearDown() {
    ResetSingletons();
}

void ModelFixture::ResetSingletons() {
    CDeferralBuffer::DestroyInstance();
    CXModelManager::DestroyInstance();
    CTextureCache::DestroyInstance();
    CLightManager::DestroyInstance();
    CCameraManager::DestroyInstance();
    XmlCache::DestroyInstance();
    CGroupFile::DestroyInstance();
    CDebugLog::DestroyInstance();
}

std::string ModelFixture::ReadLog() {
    std::vector<uint8_t> raw;
    // An unreadable log gives an empty string, so CountInLog then reports 0.
    if (!FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw))
        return {};
    return std::string(raw.begin(), raw.end());
}

size_t ModelFixture::CountInLog(const std::string& text) {
    const std::string log = ReadLog();
    size_t count = 0;
    // The search restarts one byte past each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

void ModelFixture::WriteModel(const std::string& name, const std::string& xFile,
                              const std::string& settings) const {
    // name, xFile and settings are spliced in as they are, so name and xFile must contain no
    // double quote.
    WriteXmlAsLbm(m_game, "Models/" + name + ".xml",
                  "<Model Name=\"" + name + "\"><FileName Value=\"" + xFile + "\"/>" + settings + "</Model>");
}

std::string ModelFixture::Path(const std::string& relative) const {
    // Joined with a backslash, with every forward slash turned to one: "Models/Lit.xml" becomes
    // the engine folder, then \Models\Lit.xml.
    std::string path = m_game.Engine() + "\\" + relative;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void ModelFixture::OpenGroup(const std::string& bytes) const {
    m_game.WriteBytes("VoidLancer.grp", bytes.data(), bytes.size());
    // ASSERT_TRUE in a void helper returns only from this helper; the calling test carries on.
    ASSERT_TRUE(CGroupFile::GetInstance().Open("VoidLancer.grp"));
}

std::string BoxXFile(const char* frameName, float lo[3], float hi[3], const std::string& texture) {
    std::string text = "xof 0302txt 0032\n// a box\nFrame " + std::string(frameName) + " {\n";
    text += "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\nMesh {\n8;\n";
    char line[128];
    // Bit 0 of i picks the x bound, bit 1 picks y and bit 2 picks z: vertex 5, binary 101, is (hi
    // x, lo y, hi z). The last vertex ends the list with ";;".
    for (int i = 0; i < 8; ++i) {
        std::snprintf(line, sizeof line, "%g;%g;%g;%s\n", (i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1],
                      (i & 4) ? hi[2] : lo[2], i == 7 ? ";" : ",");
        text += line;
    }
    // Quads -z, +z, -x, +x, -y, +y, clockwise from outside: the root frame's x mirror turns them
    // counter-clockwise, which models (culling clockwise faces) draw.
    text += "6;\n4;0,2,3,1;,\n4;4,5,7,6;,\n4;0,4,6,2;,\n4;1,3,7,5;,\n4;0,1,5,4;,\n4;2,6,7,3;;\n";
    // The texture coordinates follow the same bits: u is bit 0 and v is bit 1 of the vertex
    // number.
    text += "MeshTextureCoords { 8; 0;0;, 1;0;, 0;1;, 1;1;, 0;0;, 1;0;, 0;1;, 1;1;; }\n";
    text += "MeshMaterialList { 1; 1; 0;;\n Material { 1.0;1.0;1.0;1.0;; 5.0; 0.5;0.5;0.5;; 0.0;0.0;0.0;;\n";
    if (!texture.empty())
        text += "  TextureFilename { \"" + texture + "\"; }\n";
    // Closes the Material, MeshMaterialList, Mesh and Frame blocks.
    text += " }\n}\n}\n}\n";
    return text;
}

namespace {

// Little-endian: the low byte goes first.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// The low 16 bits go first, so the whole value is little-endian.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

// Builds an 18-byte header followed by size * size pixels of 4 bytes: size 4 gives 18 + 64 = 82
// bytes. Each ARGB value is written little-endian, so its bytes go out as blue, green, red, alpha.
std::string TgaImage(int size, uint32_t argb) {
    std::string out;
    out += '\0';   // id length
    out += '\0';   // no colour map
    out += '\x02'; // uncompressed true colour
    out.append(5, '\0');
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(size));
    Put16(out, static_cast<uint32_t>(size));
    // Pixel depth is 32 bits.
    out += '\x20';
    out += '\x28'; // 8 alpha bits, top-left origin
    for (int i = 0; i < size * size; ++i)
        Put32(out, argb);
    return out;
}

// Builds the magic plus a 124-byte header, then size * size pixels of 4 bytes: size 4 gives 4 +
// 124 + 64 = 192 bytes.
std::string DdsImage(int size, uint32_t argb) {
    std::string out = "DDS ";
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000); // caps, height, width, pixel format
    Put32(out, static_cast<uint32_t>(size));
    Put32(out, static_cast<uint32_t>(size));
    // The row pitch is four bytes per pixel; the following fields are depth 0 and one mipmap
    // level.
    Put32(out, static_cast<uint32_t>(size * 4));
    Put32(out, 0);
    Put32(out, 1);
    out.append(44, '\0');
    Put32(out, 32);         // pixel format size
    Put32(out, 0x40 | 0x1); // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    // The channel masks match the little-endian ARGB value written for each pixel.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x1000); // texture
    out.append(16, '\0');
    for (int i = 0; i < size * size; ++i)
        Put32(out, argb);
    return out;
}
