/*
 * Runs ParseXFile on text-form X files and checks the object tree it builds. The inputs are one
 * rich sample plus malformed, deeply nested and cut-short variants. Parse puts the text header in
 * front of the body unless told not to, then passes the buffer with an explicit length and an
 * output vector. The tests look at frame order, matrix values, the triangulated indices and split
 * vertices of the mesh, and its materials. Every refused input must give a negative result and
 * leave the vector empty.
 */
#include "render/XFile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The text-form header expected at the start of every file; the refusal cases check a missing
// header, the binary form and a header cut short.
const char* const kHeader = "xof 0302txt 0032\n";

// The size is passed explicitly, so ParseXFile reads exactly these bytes; the truncation test
// relies on this when it passes shorter lengths over the same buffer.
DeviceResult Parse(const std::string& body, std::vector<tXObject>& objects, bool withHeader = true) {
    // With withHeader false the body is used as is, which is how the header refusal cases reach
    // the parser.
    const std::string text = withHeader ? kHeader + body : body;
    return ParseXFile(text.data(), text.size(), objects);
}

// The sample has a template declaration, a '#' comment whose brace must not open a block, and a
// top-level named material that the mesh later refers to as { Red }. The mesh has five positions
// and two faces, a quad 0,1,2,3 and a triangle 0,2,4. The quad uses normal 0 on every corner and
// the triangle uses normal 1. The second material is written inline.
const char* const kSample = R"(
template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices; array Vector vertices[nVertices];
}
# a comment with { braces
Material Red { 1.0;0.0;0.0;1.0;; 8.0; 0.1;0.2;0.3;; 0.0;0.0;0.0;; TextureFilename { "red.tga"; } }
Frame Hull {
  FrameTransformMatrix { 1,0,0,0, 0,2,0,0, 0,0,1,0, 5,6,7,1;; }
  // a quad and a triangle, the second with its own material
  Mesh HullMesh {
    5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;2;2;;
    2; 4;0,1,2,3;, 3;0,2,4;;
    MeshNormals { 2; 0;0;-1;, 0;1;0;; 2; 4;0,0,0,0;, 3;1,1,1;; }
    MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;; }
    MeshMaterialList { 2; 2; 0, 1;; { Red } Material { 0;0;1;1;; 2; 0;0;0;; 0;0;0;; } }
    VertexDuplicationIndices { 5; 5; 0,1,2,3,4;; }
  }
  Frame Turret { }
}
)";

} // namespace

TEST(XFileTest, ReadsFramesMatricesMeshesAndMaterials) {
    std::vector<tXObject> objects;
    ASSERT_EQ(Parse(kSample, objects), kDeviceOk);
    ASSERT_EQ(objects.size(), 1u); // the named material is not a top-level frame object
    const tXObject& hull = objects[0];
    EXPECT_EQ(hull.type, eXObjectType::Frame);
    EXPECT_EQ(hull.name, "Hull");
    ASSERT_EQ(hull.children.size(), 3u);
    EXPECT_EQ(hull.children[0].type, eXObjectType::FrameTransformMatrix);
    // m[1][1] is the second value of the second row (2) and m[3][2] the third value of the fourth
    // row (7), so the sixteen numbers are read row by row.
    EXPECT_EQ(hull.children[0].matrix.m[1][1], 2.0f);
    EXPECT_EQ(hull.children[0].matrix.m[3][2], 7.0f);
    // Children keep file order: the matrix, then the mesh, then the empty frame Turret.
    EXPECT_EQ(hull.children[2].name, "Turret");

    const tXObject& meshObject = hull.children[1];
    ASSERT_EQ(meshObject.type, eXObjectType::Mesh);
    EXPECT_EQ(meshObject.name, "HullMesh");
    // Relies on an object of type Mesh carrying mesh data.
    const tXMeshData& mesh = *meshObject.mesh;
    // The quad is a fan of two triangles; the triangle keeps its corners.
    const std::vector<uint16_t> indices{0, 1, 2, 0, 2, 3, 4, 5, 6};
    // Output vertices are handed out in face order per distinct position and normal. The quad's
    // corners keep 0 to 3. The triangle's corners (positions 0, 2 and 4 with normal 1) become 4, 5
    // and 6, so position 4 ends up at index 6.
    EXPECT_EQ(mesh.indices, indices);
    // There is one attribute per output triangle: both fan triangles of the quad carry material 0,
    // and the triangle carries material 1.
    EXPECT_EQ(mesh.attributes, (std::vector<uint32_t>{0, 0, 1}));
    // Corners with another normal become vertices of their own: 4 + 3.
    ASSERT_EQ(mesh.vertices.size(), 7u);
    EXPECT_EQ(mesh.vertices[0].normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(mesh.vertices[4].normal, (Vec3{0, 1, 0}));
    // Texture coordinates follow the source position: index 6 is position 4 with (0.5, 0.5), and
    // index 2 is position 2 with v = 1.
    EXPECT_EQ(mesh.vertices[6].position, (Vec3{2, 2, 2}));
    EXPECT_EQ(mesh.vertices[6].u, 0.5f);
    EXPECT_EQ(mesh.vertices[2].v, 1.0f);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].textureFile, "red.tga");
    EXPECT_EQ(mesh.materials[0].diffuse, (ColorValue{1, 0, 0, 1}));
    EXPECT_EQ(mesh.materials[0].power, 8.0f);
    // The file gives only three specular values; the expected alpha of 1 is the parser's fill-in.
    EXPECT_EQ(mesh.materials[0].specular, (ColorValue{0.1f, 0.2f, 0.3f, 1.0f}));
    // The inline material has no TextureFilename block.
    EXPECT_TRUE(mesh.materials[1].textureFile.empty());
}

TEST(XFileTest, PentagonBecomesAFanAndMissingNormalsAreAveraged) {
    std::vector<tXObject> objects;
    ASSERT_EQ(Parse("Mesh { 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;; 1; 5;0,1,2,3,4;; }", objects),
              kDeviceOk);
    ASSERT_EQ(objects.size(), 1u);
    const tXMeshData& mesh = *objects[0].mesh;
    // Five corners fan out from the first one: (0,1,2), (0,2,3), (0,3,4).
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    ASSERT_EQ(mesh.materials.size(), 1u); // a default material
    // Counter-clockwise as seen from -z, so clockwise from +z: the averaged normal points to +z.
    EXPECT_NEAR(mesh.vertices[0].normal.z, 1.0f, 1e-6f);
}

// Each case must give a negative result and an empty vector, so a failure halfway through a frame
// leaves no partly built objects.
TEST(XFileTest, RefusesWhatItCannotRead) {
    struct tCase {
        const char* what;
        std::string text;
        bool withHeader;
    };
    // Counts of 4000000000 vertices or 900000000 faces are far more than the remaining text could
    // hold. The other cases use index 3 with three vertices, a face of two corners, and material
    // index 1 with one material. They also cover a reference to an unknown material, a normal face
    // of four corners for a three-corner face, two texture coordinates for three vertices, a word
    // where a number belongs, and a string with no closing quote.
    const tCase cases[] = {
        {"no header", "Frame A { }", false},
        {"binary form", "xof 0302bin 0032Frame A { }", false},
        {"short header", "xof 03", false},
        {"unclosed frame", "Frame A { Frame B { }", true},
        {"count beyond the text", "Mesh { 4000000000; 0;0;0;;", true},
        {"face count beyond the text", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 900000000; 3;0,1,2;; }", true},
        {"index out of range", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", true},
        {"two-corner face", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", true},
        {"material index out of range",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; "
         "0; "
         "0;0;0;; 0;0;0;; } } }",
         true},
        {"unknown material reference",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }", true},
        {"normal faces not matching",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }", true},
        {"coordinates count not matching",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }", true},
        {"not a number", "Frame A { FrameTransformMatrix { 1,0,0,zero, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }",
         true},
        {"unterminated string", "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"open; } }",
         true},
    };
    for (const tCase& c : cases) {
        std::vector<tXObject> objects;
        // c.what names the failing case in the test output.
        EXPECT_LT(Parse(c.text, objects, c.withHeader), 0) << c.what;
        EXPECT_TRUE(objects.empty()) << c.what;
    }
}

// 100000 nested unclosed frames must come back negative instead of exhausting the stack.
TEST(XFileTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "Frame {";
    std::vector<tXObject> objects;
    EXPECT_LT(Parse(text, objects), 0);
    std::string nested;
    // Half of kMaxXDepth balanced levels of unnamed frames stays within the limit and must parse.
    for (int i = 0; i < kMaxXDepth / 2; ++i)
        nested += "Frame {";
    for (int i = 0; i < kMaxXDepth / 2; ++i)
        nested += "}";
    EXPECT_EQ(Parse(nested, objects), kDeviceOk);
}

TEST(XFileTest, EveryTruncationOfAValidFileFailsCleanly) {
    const std::string full = kHeader + std::string(kSample);
    // Only cuts inside Hull are checked. Cuts in the header, the template or the material may pass
    // or fail.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        std::vector<tXObject> objects;
        // Passing cut as the length makes the parser see only the first cut bytes of the same
        // buffer.
        const DeviceResult result = ParseXFile(full.data(), cut, objects);
        // Cuts between complete top-level objects leave a valid file; any cut inside the frame
        // must fail.
        if (cut > full.find("Frame Hull") && cut <= full.find_last_of('}')) {
            // A cut equal to the last brace's position drops exactly that brace, the shortest cut
            // that still leaves Hull unclosed.
            EXPECT_LT(result, 0) << "cut at " << cut;
        }
    }
}
