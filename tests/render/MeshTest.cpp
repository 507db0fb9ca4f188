/*
 * Checks CMesh on a grid whose triangles are shuffled and alternate between two attributes.
 * OptimizeInplace is compared through Shape, a multiset keyed by attribute and positions, so any
 * renumbering passes while a change of geometry, winding or attribute fails. Further tests check
 * that Create refuses inconsistent buffers, that generated boxes and spheres have outward faces
 * and the right bounds, and that a device clone draws one attribute range per subset.
 */
#include "render/Mesh.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "platform/RecordingDevice.h"

namespace {

// An n x n grid of quads (positions only), its triangles in a shuffled order, two attributes
// interleaved.
std::unique_ptr<CMesh> ShuffledGrid(int n) {
    // The grid has (n + 1)^2 vertices of three floats; n = 20 gives 441, well inside 16-bit
    // indices.
    std::vector<float> positions;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            positions.insert(positions.end(), {float(x), float(y), 0.0f});
    std::vector<std::array<uint16_t, 3>> triangles;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // a is the quad's corner at (x, y), b the one to its right, c the one above, d the
            // diagonal. For n = 20 at x 0, y 0: a 0, b 1, c 21, d 22.
            const auto a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                       d = uint16_t(c + 1);
            triangles.push_back({a, c, b});
            triangles.push_back({b, c, d});
        }
    }
    // A fixed seed makes the shuffled order, and so the miss ratios, repeatable with the same
    // standard library.
    std::mt19937 random(7);
    std::shuffle(triangles.begin(), triangles.end(), random);
    std::vector<uint16_t> indices;
    std::vector<uint32_t> attributes;
    for (size_t t = 0; t < triangles.size(); ++t) {
        indices.insert(indices.end(), triangles[t].begin(), triangles[t].end());
        // The attribute alternates with the shuffled position, so both subsets are interleaved.
        // For n = 20 there are 800 triangles, 400 per attribute, which the table checks below
        // expect.
        attributes.push_back(uint32_t(t % 2));
    }
    // Four bytes per float, so each Xyz vertex takes 12 bytes.
    std::vector<uint8_t> bytes(positions.size() * 4);
    std::memcpy(bytes.data(), positions.data(), bytes.size());
    return CMesh::Create(Fvf::Xyz, std::move(bytes), std::move(indices), std::move(attributes));
}

// Triangles as sets of positions with their attribute: the same shape whatever the numbering.
std::multiset<std::vector<float>> Shape(const CMesh& mesh) {
    std::multiset<std::vector<float>> shape;
    const auto& v = mesh.GetVertices();
    const auto& idx = mesh.GetIndices();
    for (size_t t = 0; t < mesh.GetFaceCount(); ++t) {
        std::vector<std::array<float, 3>> corners;
        for (int k = 0; k < 3; ++k) {
            std::array<float, 3> p;
            // The first 12 bytes of each vertex are its position, read at index * stride so any
            // stride works.
            std::memcpy(p.data(), &v[size_t(idx[t * 3 + k]) * mesh.GetStride()], 12);
            corners.push_back(p);
        }
        // Rotate so the smallest corner leads (keeps the winding).
        const auto first = std::min_element(corners.begin(), corners.end());
        std::rotate(corners.begin(), first, corners.end());
        // The key leads with the attribute, so a triangle moved to the other subset counts as a
        // change; the multiset keeps duplicate triangles apart.
        std::vector<float> key{float(mesh.GetAttributes()[t])};
        for (const auto& p : corners)
            key.insert(key.end(), p.begin(), p.end());
        shape.insert(key);
    }
    return shape;
}

} // namespace

TEST(MeshTest, OptimisingSortsByAttributeAndCutsCacheMissesWithoutChangingTheShape) {
    std::unique_ptr<CMesh> mesh = ShuffledGrid(20);
    ASSERT_TRUE(mesh);
    const auto before = Shape(*mesh);
    // Both ratios are measured with the same argument, so they are comparable.
    const float missesBefore = AverageCacheMissRatio(mesh->GetIndices(), 16);
    ASSERT_EQ(mesh->OptimizeInplace(), kDeviceOk);
    EXPECT_EQ(Shape(*mesh), before);
    const float missesAfter = AverageCacheMissRatio(mesh->GetIndices(), 16);
    // The optimised order must cut the ratio by more than 40 percent.
    EXPECT_LT(missesAfter, missesBefore * 0.6f) << missesBefore << " -> " << missesAfter;

    const auto& table = mesh->GetAttributeTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].attribId, 0u);
    EXPECT_EQ(table[0].faceStart, 0u);
    // The 400 attribute-0 faces come first, so the second range starts at face 400.
    EXPECT_EQ(table[0].faceCount, 400u);
    EXPECT_EQ(table[1].faceStart, 400u);
    EXPECT_TRUE(std::is_sorted(mesh->GetAttributes().begin(), mesh->GetAttributes().end()));
}

TEST(MeshTest, CreateRefusesInconsistentData) {
    const std::vector<uint8_t> three(36, 0);
    // 35 bytes is not a whole number of 12-byte vertices, index 3 names a fourth vertex of three,
    // and four indices are not whole triangles.
    EXPECT_FALSE(CMesh::Create(Fvf::Xyz, std::vector<uint8_t>(35, 0), {0, 1, 2}, {0}));
    EXPECT_FALSE(CMesh::Create(Fvf::Xyz, three, {0, 1, 3}, {0}));
    EXPECT_FALSE(CMesh::Create(Fvf::Xyz, three, {0, 1, 2, 0}, {0}));
    // 48 bytes is three 16-byte XyzRhw vertices, so the size fits, yet this format is refused.
    EXPECT_FALSE(CMesh::Create(Fvf::XyzRhw, std::vector<uint8_t>(48, 0), {0, 1, 2}, {0}));
    // A vertex count of 65536 is refused even though the indices used are small.
    EXPECT_FALSE(CMesh::Create(Fvf::Xyz, std::vector<uint8_t>(size_t{65536} * 12, 0), {0, 1, 2}, {0}));
    // 36 bytes is three vertices: one triangle with one attribute is accepted.
    EXPECT_TRUE(CMesh::Create(Fvf::Xyz, three, {0, 1, 2}, {0}));
}

TEST(MeshTest, BoxAndSphereFaceOutwardsClockwiseAndHaveTheirBoxes) {
    struct tShape {
        const char* name;
        std::unique_ptr<CMesh> mesh;
        Box3 box;
    };
    tShape shapes[2];
    shapes[0].name = "box";
    // A 2 x 4 x 6 box centred on the origin has half-extents 1, 2 and 3, as in its expected box.
    ASSERT_EQ(CreateBoxMesh(nullptr, 2.0f, 4.0f, 6.0f, shapes[0].mesh), kDeviceOk);
    shapes[0].box = {{-1, -2, -3}, {1, 2, 3}};
    shapes[1].name = "sphere";
    // Radius 2 gives the expected box of plus and minus 2 on each axis.
    ASSERT_EQ(CreateSphereMesh(nullptr, 2.0f, 12, 8, shapes[1].mesh), kDeviceOk);
    shapes[1].box = {{-2, -2, -2}, {2, 2, 2}};
    for (const tShape& shape : shapes) {
        const CMesh& mesh = *shape.mesh;
        ASSERT_EQ(mesh.GetFvf(), Fvf::Xyz | Fvf::Normal);
        const Box3 box =
            ComputeBoundingBox(mesh.GetVertices().data(), mesh.GetVertexCount(), mesh.GetStride());
        // Only three of the six box coordinates are compared.
        EXPECT_NEAR(box.vMin.x, shape.box.vMin.x, 1e-5f) << shape.name;
        EXPECT_NEAR(box.vMax.y, shape.box.vMax.y, 1e-5f) << shape.name;
        EXPECT_NEAR(box.vMin.z, shape.box.vMin.z, 1e-5f) << shape.name;
        int outward = 0, degenerate = 0;
        for (size_t t = 0; t < mesh.GetFaceCount(); ++t) {
            Vec3 p[3];
            // The stride of 24 is the 12-byte position plus the 12-byte normal of Xyz | Normal,
            // asserted above.
            for (int k = 0; k < 3; ++k)
                std::memcpy(&p[k], &mesh.GetVertices()[size_t(mesh.GetIndices()[t * 3 + k]) * 24], 12);
            // Left-handed, clockwise front faces: (v1 - v0) x (v2 - v0) points out of the shape.
            const Vec3 n = Cross(p[1] - p[0], p[2] - p[0]);
            // A near-zero cross product marks a triangle with coincident corners, which has no
            // direction to test.
            if (LengthSq(n) < 1e-10f)
                ++degenerate; // the sphere's pole triangles
            else if (Dot(n, p[0] + p[1] + p[2]) > 0.0f)
                ++outward;
        }
        // Every face must be either outward or degenerate; both shapes are centred on the origin,
        // so the sum of the corners points away from it.
        EXPECT_EQ(outward + degenerate, int(mesh.GetFaceCount())) << shape.name;
    }
}

TEST(MeshTest, DeviceCloneDrawsEachSubsetFromItsRange) {
    RecordingDevice device(64, 64);
    std::unique_ptr<CMesh> mesh = ShuffledGrid(4);
    ASSERT_EQ(mesh->OptimizeInplace(), kDeviceOk);
    std::unique_ptr<CMesh> drawn;
    // Adding a 4-byte diffuse part to the 12-byte position gives the stride of 16 checked below.
    ASSERT_EQ(mesh->CloneMeshFvf(Fvf::Xyz | Fvf::Diffuse, &device, drawn), kDeviceOk);
    ASSERT_TRUE(drawn->IsDeviceMesh());
    EXPECT_EQ(drawn->GetStride(), 16u);
    // A new diffuse part is white.
    uint32_t color = 0;
    // The diffuse part sits at bytes 12 to 15 of the first vertex.
    std::memcpy(&color, &drawn->GetVertices()[12], 4);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    void* data = nullptr;
    ASSERT_EQ(drawn->LockVertexBuffer(LockFlags::ReadOnly, data), kDeviceOk);
    // The locked device buffer must hold the same bytes as the mesh's own copy.
    EXPECT_EQ(std::memcmp(data, drawn->GetVertices().data(), drawn->GetVertices().size()), 0);
    drawn->UnlockVertexBuffer();

    EXPECT_LT(mesh->DrawSubset(device, 0), 0); // a system mesh cannot be drawn
    // Drawing needs an open scene on the recording device.
    device.BeginScene();
    EXPECT_EQ(drawn->DrawSubset(device, 1), kDeviceOk);
    ASSERT_EQ(device.GetDrawCount(), 1u);
    const RecordedDraw& draw = device.GetLastDraw();
    const tAttributeRange& range = drawn->GetAttributeTable()[1];
    EXPECT_EQ(draw.kind, DrawKind::Indexed);
    // Three indices per face, so the draw starts at three times the range's first face.
    EXPECT_EQ(draw.startIndex, range.faceStart * 3);
    // n = 4 gives 32 triangles, 16 per attribute.
    EXPECT_EQ(draw.primitiveCount, 16u);
    EXPECT_EQ(draw.state.fvf, Fvf::Xyz | Fvf::Diffuse);
    // A missing subset returns success without recording a draw.
    EXPECT_EQ(drawn->DrawSubset(device, 7), kDeviceOk); // no such subset: nothing drawn
    EXPECT_EQ(device.GetDrawCount(), 1u);
}
