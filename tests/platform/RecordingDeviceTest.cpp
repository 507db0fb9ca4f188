/*
 * Checks RecordingDevice, a render device that records calls instead of drawing, and the
 * vertex-format helpers. Tests set state, textures, buffers and state blocks as a renderer would,
 * then read back the current state, the recorded draws with the state and vertex data copied at
 * the moment of the draw, and call counts. Many cases check refusals: misuse returns
 * kDeviceInvalidCall, and locks, draws and indexed draws are bounds-checked including 32-bit
 * wrap-around. Textures and triangle vertex buffers mostly come from two helpers that fill them
 * with values identifying each vertex.
 */
#include "platform/RecordingDevice.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Three floats and a colour, 16 bytes, the layout kFvf describes; sizeof(Vertex) is the stride
// given to SetStreamSource.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};
constexpr uint32_t kFvf = Fvf::Xyz | Fvf::Diffuse;

// A 4 x 4 single-level managed A8R8G8B8 texture; EXPECT_EQ lets a failed creation return null.
std::unique_ptr<Texture> MakeTexture(RenderDevice& device) {
    std::unique_ptr<Texture> texture;
    EXPECT_EQ(device.CreateTexture(4, 4, 1, 0, PixelFormat::A8R8G8B8, Pool::Managed, texture), kDeviceOk);
    return texture;
}

// Fills triangles * 3 vertices where vertex i has x = i and colour 0xFF000000 + i, so a recorded
// draw shows which vertices it copied.
std::unique_ptr<VertexBuffer> MakeTriangleBuffer(RenderDevice& device, uint32_t triangles) {
    std::unique_ptr<VertexBuffer> vb;
    EXPECT_EQ(
        device.CreateVertexBuffer(triangles * 3 * sizeof(Vertex), Usage::WriteOnly, kFvf, Pool::Managed, vb),
        kDeviceOk);
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    EXPECT_EQ(vb->Lock(0, 0, data, 0), kDeviceOk);
    auto* v = static_cast<Vertex*>(data);
    for (uint32_t i = 0; i < triangles * 3; ++i)
        v[i] = Vertex{float(i), 0, 0, 0xFF000000u + i};
    EXPECT_EQ(vb->Unlock(), kDeviceOk);
    return vb;
}

TEST(VertexFormat, StridesAndOffsetsOfTheLayoutsInUse) {
    struct Case {
        uint32_t fvf, stride, diffuse, tex;
        const char* what;
    };
    const Case cases[] = {
        {Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex1, 36, 24, 28, "batched vertex"},
        {Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1, 28, 16, 20, "text glyph"},
        {Fvf::XyzRhw | Fvf::Diffuse, 20, 16, 0, "shadow quad"},
        {Fvf::Xyz | Fvf::Normal | Fvf::Tex1, 32, 0, 24, "mesh vertex"},
        {Fvf::Xyz, 12, 0, 0, "shadow volume"},
    };
    // Position is 12 bytes for Xyz or 16 for XyzRhw, then normal 12, diffuse 4 and one texture
    // pair 8, in that order: the batched vertex is 12 + 12 + 4 + 8 = 36 with diffuse at 24 and
    // texture at 28.
    for (const Case& c : cases) {
        EXPECT_EQ(FvfStride(c.fvf), c.stride) << c.what;
        // Offsets are only checked for components the format has.
        if (c.fvf & Fvf::Diffuse) {
            EXPECT_EQ(FvfDiffuseOffset(c.fvf), c.diffuse) << c.what;
        }
        if (c.fvf & Fvf::Tex1) {
            EXPECT_EQ(FvfTexOffset(c.fvf), c.tex) << c.what;
        }
    }
    // Invalid formats give stride 0 instead of a size.
    EXPECT_EQ(FvfStride(Fvf::Normal), 0u) << "no position";
    EXPECT_EQ(FvfStride(Fvf::Xyz | Fvf::XyzRhw), 0u) << "two positions";
    EXPECT_EQ(FvfStride(Fvf::Xyz | 0x100), 0u) << "unknown bit";
}

TEST(RecordingDevice, StateBlockReplaysExactlyWhatItRecorded) {
    RecordingDevice device(640, 480);
    auto texture = MakeTexture(device);
    Matrix4 texMatrix = Matrix4::Translation(0.5f, 0.25f, 0);

    ASSERT_EQ(device.BeginStateBlock(), kDeviceOk);
    EXPECT_TRUE(device.IsRecordingStateBlock());
    // Inside the block these calls only record; the current state is checked unchanged below.
    device.SetRenderState(RenderState::ZWriteEnable, false);
    device.SetRenderState(RenderState::CullMode, CullMode::None);
    device.SetRenderState(RenderState::TextureFactor, 0x80FF8040u);
    device.SetTextureStageState(1, StageState::ColorOp, TextureOp::MultiplyAdd);
    device.SetTexture(0, texture.get());
    device.SetTransform(TransformType::Texture0, texMatrix);
    StateBlockHandle block = 0;
    ASSERT_EQ(device.EndStateBlock(block), kDeviceOk);
    ASSERT_NE(block, 0u);

    // Recording does not touch the current state.
    EXPECT_EQ(device.GetRenderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device.GetRenderState(RenderState::CullMode), uint32_t(CullMode::CounterClockwise));
    EXPECT_EQ(device.GetTexture(0), nullptr);

    device.SetRenderState(RenderState::AlphaRef, 7); // not in the block: must survive Apply
    device.SetRenderState(RenderState::CullMode, CullMode::Clockwise);
    // Apply sets only what the block recorded: the Clockwise cull is overwritten while AlphaRef
    // keeps 7.
    ASSERT_EQ(device.ApplyStateBlock(block), kDeviceOk);
    EXPECT_EQ(device.GetRenderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(device.GetRenderState(RenderState::CullMode), uint32_t(CullMode::None));
    EXPECT_EQ(device.GetRenderState(RenderState::TextureFactor), 0x80FF8040u);
    EXPECT_EQ(device.GetRenderState(RenderState::AlphaRef), 7u);
    EXPECT_EQ(device.GetTextureStageState(1, StageState::ColorOp), uint32_t(TextureOp::MultiplyAdd));
    EXPECT_EQ(device.GetTexture(0), texture.get());
    EXPECT_EQ(device.GetTransform(TransformType::Texture0), texMatrix);

    const StateBlock* recorded = device.FindStateBlock(block);
    ASSERT_NE(recorded, nullptr);
    // Three render states were set during recording and the mask holds exactly those; untouched
    // groups such as the material stay out.
    EXPECT_EQ(recorded->mask.renderStates.count(), 3u);
    EXPECT_FALSE(recorded->mask.material);

    EXPECT_FALSE(device.IsRecordingStateBlock());
    EXPECT_EQ(device.GetStateBlockCount(), 1u);
    EXPECT_EQ(device.DeleteStateBlock(block), kDeviceOk);
    EXPECT_EQ(device.GetStateBlockCount(), 0u);
    // A deleted handle is no longer valid for Apply or Delete.
    EXPECT_EQ(device.ApplyStateBlock(block), kDeviceInvalidCall);
    EXPECT_EQ(device.DeleteStateBlock(block), kDeviceInvalidCall);
}

TEST(RecordingDevice, CaptureRefreshesOnlyTheRecordedItems) {
    RecordingDevice device(640, 480);
    auto first = MakeTexture(device);
    auto second = MakeTexture(device);
    StateBlockHandle saved = 0;
    device.BeginStateBlock();
    device.SetRenderState(RenderState::ZEnable, false);
    device.SetTexture(0, first.get());
    ASSERT_EQ(device.EndStateBlock(saved), kDeviceOk);

    device.SetRenderState(RenderState::ZEnable, true);
    device.SetTexture(0, second.get());
    device.SetRenderState(RenderState::Lighting, false);
    // Capture copies current values only for items in the block's mask: ZEnable and texture 0 now
    // hold true and second, while Lighting stays outside the block.
    ASSERT_EQ(device.CaptureStateBlock(saved), kDeviceOk);

    device.SetRenderState(RenderState::ZEnable, false);
    device.SetTexture(0, nullptr);
    device.SetRenderState(RenderState::Lighting, true);
    // Apply restores the captured values, not the recorded ones, and leaves Lighting as set after
    // the capture.
    ASSERT_EQ(device.ApplyStateBlock(saved), kDeviceOk);
    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(device.GetTexture(0), second.get());
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u) << "Lighting was never recorded";
}

TEST(RecordingDevice, DestroyedTextureIsUnboundFromStateAndBlocks) {
    RecordingDevice device(640, 480);
    auto texture = MakeTexture(device);
    device.SetTexture(1, texture.get());
    StateBlockHandle block = 0;
    device.BeginStateBlock();
    device.SetTexture(0, texture.get());
    ASSERT_EQ(device.EndStateBlock(block), kDeviceOk);
    // Destroying the texture clears it from the current binding and from the recorded block, so
    // neither keeps a dangling pointer.
    texture.reset();
    EXPECT_EQ(device.GetTexture(1), nullptr);
    device.ApplyStateBlock(block);
    EXPECT_EQ(device.GetTexture(0), nullptr);
}

TEST(RecordingDevice, StateBlockMisuseIsRefused) {
    RecordingDevice device(640, 480);
    StateBlockHandle block = 99;
    // Ending without a begin fails and zeroes the handle.
    EXPECT_EQ(device.EndStateBlock(block), kDeviceInvalidCall);
    EXPECT_EQ(block, 0u);
    ASSERT_EQ(device.BeginStateBlock(), kDeviceOk);
    EXPECT_EQ(device.BeginStateBlock(), kDeviceInvalidCall);
    // Apply is refused while recording, here with a handle that was never created.
    EXPECT_EQ(device.ApplyStateBlock(1), kDeviceInvalidCall);
    EXPECT_EQ(device.EndStateBlock(block), kDeviceOk);
}

TEST(RecordingDevice, DynamicBufferLocksDiscardAndAppend) {
    RecordingDevice device(640, 480);
    std::unique_ptr<VertexBuffer> vb;
    ASSERT_EQ(device.CreateVertexBuffer(64, Usage::Dynamic | Usage::WriteOnly, kFvf, Pool::Default, vb),
              kDeviceOk);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 16, data, LockFlags::Discard), kDeviceOk);
    std::memset(data, 0x11, 16);
    EXPECT_EQ(vb->Lock(0, 16, data, 0), kDeviceInvalidCall) << "one lock at a time";
    ASSERT_EQ(vb->Unlock(), kDeviceOk);
    // Unlock without a lock is refused.
    EXPECT_EQ(vb->Unlock(), kDeviceInvalidCall);

    // No-overwrite appends behind data still in use, which stays as written.
    ASSERT_EQ(vb->Lock(16, 0, data, LockFlags::NoOverwrite), kDeviceOk);
    // Offset 16 with size 0 gives the remaining 48 bytes, so filling 48 reaches byte 63 without
    // touching the first 16.
    std::memset(data, 0x22, 48);
    ASSERT_EQ(vb->Unlock(), kDeviceOk);
    // The cast reaches the memory behind the interface so the test can read bytes and lock history
    // directly.
    auto& memory = static_cast<VertexBufferBase&>(*vb).Memory();
    EXPECT_EQ(memory.Data()[0], 0x11);
    EXPECT_EQ(memory.Data()[63], 0x22);
    EXPECT_EQ(memory.GetLastLock().size, 48u) << "size 0 locks to the end";
    EXPECT_EQ(memory.GetLockCount(), 2u) << "the refused second lock does not count";

    // Discard hands out fresh memory: nothing old may be read through it.
    ASSERT_EQ(vb->Lock(0, 0, data, LockFlags::Discard), kDeviceOk);
    // Discarded memory is filled with kDiscardFill, so reading it shows filler rather than the old
    // 0x11 and 0x22.
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], BufferMemory::kDiscardFill);
    ASSERT_EQ(vb->Unlock(), kDeviceOk);

    struct Case {
        uint32_t offset, size, flags;
        const char* why;
    };
    const Case refused[] = {
        {0, 65, 0, "past the end"},
        {65, 0, 0, "offset past the end"},
        {60, 0xFFFFFFF0u, 0, "offset + size wraps"},
        {0, 0, LockFlags::Discard | LockFlags::NoOverwrite, "both hints"},
        {0, 0, LockFlags::ReadOnly | LockFlags::Discard, "read-only discard"},
    };
    // 60 + 0xFFFFFFF0 wraps in 32 bits to 44, which would pass a plain end check against 64, yet
    // the lock must be refused; each refusal also sets data to null.
    for (const Case& c : refused) {
        EXPECT_EQ(vb->Lock(c.offset, c.size, data, c.flags), kDeviceInvalidCall) << c.why;
        EXPECT_EQ(data, nullptr) << c.why;
    }

    std::unique_ptr<VertexBuffer> managed;
    ASSERT_EQ(device.CreateVertexBuffer(64, 0, kFvf, Pool::Managed, managed), kDeviceOk);
    EXPECT_EQ(managed->Lock(0, 0, data, LockFlags::Discard), kDeviceInvalidCall)
        << "discard needs a dynamic buffer";
    std::unique_ptr<VertexBuffer> bad;
    EXPECT_EQ(device.CreateVertexBuffer(64, Usage::Dynamic, kFvf, Pool::Managed, bad), kDeviceInvalidCall)
        << "dynamic buffers live in the default pool";
    // A refused creation leaves the output null.
    EXPECT_EQ(bad, nullptr);
}

TEST(RecordingDevice, DrawsKeepTheStateAndDataOfTheirMoment) {
    RecordingDevice device(640, 480);
    auto vb = MakeTriangleBuffer(device, 2);
    auto texture = MakeTexture(device);
    device.SetFvf(kFvf);
    device.SetStreamSource(vb.get(), sizeof(Vertex));
    device.SetTexture(0, texture.get());
    device.SetRenderState(RenderState::CullMode, CullMode::Clockwise);

    // Draws are only accepted between BeginScene and EndScene.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kDeviceInvalidCall)
        << "outside a scene";
    ASSERT_EQ(device.BeginScene(), kDeviceOk);
    EXPECT_TRUE(device.IsInScene());
    // Start 3 with one triangle uses vertices 3 to 5, the last three of six.
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 3, 1), kDeviceOk);
    device.SetRenderState(RenderState::CullMode, CullMode::None);
    // Start 4 would need vertex 6, beyond the six in the buffer.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 4, 1), kDeviceInvalidCall)
        << "reads past the end";
    // 0x55555556 triangles need 3 * 0x55555556 = 0x100000002 vertices, which wraps to 2 in 32 bits
    // and would otherwise look in range.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 0x55555556u), kDeviceInvalidCall)
        << "a count whose vertex total wraps around 32 bits";
    ASSERT_EQ(device.EndScene(), kDeviceOk);

    ASSERT_EQ(device.GetDrawCount(), 1u);
    const RecordedDraw& draw = device.GetLastDraw();
    // The draw keeps CullMode Clockwise as it was when drawn, although None was set afterwards.
    EXPECT_EQ(draw.state.Render(RenderState::CullMode), uint32_t(CullMode::Clockwise));
    EXPECT_EQ(draw.state.textures[0], texture.get());
    ASSERT_EQ(draw.vertices.size(), 3 * sizeof(Vertex));
    Vertex first;
    std::memcpy(&first, draw.vertices.data(), sizeof first);
    // The copied vertices start at vertex 3, whose colour is 0xFF000003.
    EXPECT_EQ(first.colour, 0xFF000003u);
}

TEST(RecordingDevice, IndexedDrawRefusesIndicesOutsideItsRange) {
    RecordingDevice device(640, 480);
    auto vb = MakeTriangleBuffer(device, 2); // 6 vertices
    std::unique_ptr<IndexBuffer> ib;
    ASSERT_EQ(device.CreateIndexBuffer(6 * 2, 0, Pool::Managed, ib), kDeviceOk);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, data, 0), kDeviceOk);
    // Indices reach 5, the last of the six vertices.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 5};
    std::memcpy(data, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), kDeviceOk);
    device.SetFvf(kFvf);
    device.SetStreamSource(vb.get(), sizeof(Vertex));
    device.SetIndices(ib.get(), 0);
    ASSERT_EQ(device.BeginScene(), kDeviceOk);

    // minIndex 0 with 6 vertices covers indices 0 to 5, so all six indices fit.
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 6, 0, 2), kDeviceOk);
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 5, 0, 2), kDeviceInvalidCall)
        << "index 5 lies outside [0, 5)";
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 3, 2), kDeviceInvalidCall)
        << "reads past the index buffer";
    // A base vertex of 1 shifts every index by one, so index 5 needs vertex 6.
    device.SetIndices(ib.get(), 1);
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 6, 0, 2), kDeviceInvalidCall)
        << "base vertex pushes the range past the vertex buffer";
    // Only the accepted draw is recorded, with its indices copied.
    ASSERT_EQ(device.GetDrawCount(), 1u);
    EXPECT_EQ(device.GetLastDraw().indices, std::vector<uint16_t>(indices, indices + 6));
}

// Index bounds are kept per block when a lock closes; every way of changing the indices must
// reach the check, and the blocks at both ends of a draw are read index by index.
TEST(RecordingDevice, IndexedDrawSeesIndicesAsTheLastLockLeftThem) {
    constexpr uint32_t kCount = 300; // four whole blocks and a partial one
    // Locks 2 bytes at byte offset at * 2 and writes one index, so each edit goes through a full
    // lock and unlock.
    const auto write = [](IndexBuffer& ib, uint32_t at, uint16_t value, uint32_t flags = 0) {
        void* data = nullptr;
        ASSERT_EQ(ib.Lock(at * 2, 2, data, flags), kDeviceOk);
        std::memcpy(data, &value, 2);
        ASSERT_EQ(ib.Unlock(), kDeviceOk);
    };
    struct Case {
        const char* what;
        std::function<void(IndexBuffer&)> edit;
        uint32_t start, count, minIndex, numVertices;
        DeviceResult expected;
    };
    const Case cases[] = {
        {"untouched indices in range", [](IndexBuffer&) {}, 0, kCount, 0, kCount, kDeviceOk},
        {"last index beyond a smaller range", [](IndexBuffer&) {}, 0, kCount, 0, kCount - 1, kDeviceInvalidCall},
        {"first index below the range", [](IndexBuffer&) {}, 63, 200, 64, 236, kDeviceInvalidCall},
        {"range starting at the block edge", [](IndexBuffer&) {}, 64, 236, 64, 236, kDeviceOk},
        {"bad index inside a whole block", [&](IndexBuffer& ib) { write(ib, 130, 1000); }, 0, kCount, 0, kCount,
         kDeviceInvalidCall},
        {"bad index before the draw", [&](IndexBuffer& ib) { write(ib, 130, 1000); }, 131, 169, 0, kCount,
         kDeviceOk},
        {"bad index after the draw", [&](IndexBuffer& ib) { write(ib, 130, 1000); }, 0, 130, 0, kCount, kDeviceOk},
        {"bad index at the draw's first", [&](IndexBuffer& ib) { write(ib, 130, 1000); }, 130, 2, 0, kCount,
         kDeviceInvalidCall},
        {"bad index mended by a later lock",
         [&](IndexBuffer& ib) {
             write(ib, 130, 1000);
             write(ib, 130, 130);
         },
         0, kCount, 0, kCount, kDeviceOk},
        {"bad index written through a read-only lock",
         [&](IndexBuffer& ib) { write(ib, 200, 1000, LockFlags::ReadOnly); }, 0, kCount, 0, kCount,
         kDeviceInvalidCall},
        {"discard leaves filler beyond what was written",
         [&](IndexBuffer& ib) { write(ib, 0, 0, LockFlags::Discard); }, 0, kCount, 0, kCount, kDeviceInvalidCall},
        {"discard: the written index alone", [&](IndexBuffer& ib) { write(ib, 0, 0, LockFlags::Discard); }, 0, 1,
         0, kCount, kDeviceOk},
    };
    // Index i starts as i, and the indices read from start to start + count must lie in [minIndex,
    // minIndex + numVertices). With 64-index blocks, 130 lies in block 128 to 191; draws starting
    // at 131 or ending before 130 cover that block only partly, so it is read index by index and
    // the bad value is skipped, while a draw over the whole block uses the bounds kept for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice device(640, 480);
        // kCount / 3 triangles give 300 vertices, one per index.
        auto vb = MakeTriangleBuffer(device, kCount / 3);
        std::unique_ptr<IndexBuffer> ib;
        // Dynamic in the default pool, so the Discard edits are allowed.
        ASSERT_EQ(device.CreateIndexBuffer(kCount * 2, Usage::Dynamic, Pool::Default, ib), kDeviceOk);
        void* data = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, data, 0), kDeviceOk);
        for (uint32_t i = 0; i < kCount; ++i)
            static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(i);
        ASSERT_EQ(ib->Unlock(), kDeviceOk);
        c.edit(*ib);
        device.SetFvf(kFvf);
        device.SetStreamSource(vb.get(), sizeof(Vertex));
        device.SetIndices(ib.get(), 0);
        ASSERT_EQ(device.BeginScene(), kDeviceOk);
        // With a point list each primitive is one index, so count is the number of indices read.
        EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::PointList, c.minIndex, c.numVertices, c.start,
                                              c.count),
                  c.expected);
    }
}

TEST(RecordingDevice, DrawLogKeepsTheMostRecentDraws) {
    RecordingDevice device(640, 480);
    // Only the last three draws are kept; the total and the call count still include all five.
    device.SetDrawLimit(3);
    auto vb = MakeTriangleBuffer(device, 5);
    device.SetFvf(kFvf);
    device.SetStreamSource(vb.get(), sizeof(Vertex));
    device.BeginScene();
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, i * 3, 1), kDeviceOk);
    EXPECT_EQ(device.GetTotalDrawCount(), 5u);
    ASSERT_EQ(device.GetDrawCount(), 3u);
    // Draws started at 0, 3, 6, 9 and 12; the first two were dropped.
    EXPECT_EQ(device.GetDraw(0).startVertex, 6u);
    EXPECT_EQ(device.GetDraw(2).startVertex, 12u);
    EXPECT_EQ(device.GetCallCount(DeviceCall::DrawPrimitive), 5u);
}

TEST(RecordingDevice, WithDrawingOffDrawsAreCheckedButNotKept) {
    RecordingDevice device(640, 480);
    auto vb = MakeTriangleBuffer(device, 2);
    device.SetFvf(kFvf);
    device.SetStreamSource(vb.get(), sizeof(Vertex));
    // With drawing off, calls are still validated but neither draws nor clears are recorded.
    device.SetDrawingEnabled(false);
    ASSERT_EQ(device.BeginScene(), kDeviceOk);
    EXPECT_EQ(device.Clear(ClearFlags::Target, 0xFF112233u, 1.0f, 0), kDeviceOk);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 3, 1), kDeviceOk);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 4, 1), kDeviceInvalidCall);
    // State changes still apply while drawing is off and show in the next recorded draw.
    device.SetRenderState(RenderState::CullMode, CullMode::None);
    EXPECT_EQ(device.GetDrawCount(), 0u);
    EXPECT_EQ(device.GetLastClear().argb, 0u);

    device.SetDrawingEnabled(true);
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kDeviceOk);
    ASSERT_EQ(device.GetDrawCount(), 1u);
    EXPECT_EQ(device.GetLastDraw().state.Render(RenderState::CullMode), uint32_t(CullMode::None));
}

TEST(RecordingDevice, LostDeviceIsReportedUntilReset) {
    RecordingDevice device(640, 480);
    std::unique_ptr<VertexBuffer> dynamic;
    ASSERT_EQ(device.CreateVertexBuffer(64, Usage::Dynamic, kFvf, Pool::Default, dynamic), kDeviceOk);
    device.SetRenderState(RenderState::Lighting, false);
    EXPECT_EQ(device.TestCooperativeLevel(), kDeviceOk);

    // After the loss Present fails, and TestCooperativeLevel reports lost twice before reporting
    // that a Reset is needed.
    device.SimulateDeviceLoss(2);
    EXPECT_EQ(device.Present(), kDeviceLost);
    EXPECT_EQ(device.TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(device.TestCooperativeLevel(), kDeviceLost);
    EXPECT_EQ(device.TestCooperativeLevel(), kDeviceNotReset);

    PresentParameters params;
    params.backBufferWidth = 800;
    params.backBufferHeight = 600;
    EXPECT_EQ(device.GetDefaultPoolResourceCount(), 1);
    // Reset is refused while a default-pool resource, here the dynamic buffer, still exists, and
    // the device stays waiting for reset.
    EXPECT_EQ(device.Reset(params), kDeviceInvalidCall) << "default-pool resources must go first";
    EXPECT_EQ(device.TestCooperativeLevel(), kDeviceNotReset);
    dynamic.reset();
    // Reset takes the new back-buffer size and restores default state and a full-size viewport.
    ASSERT_EQ(device.Reset(params), kDeviceOk);
    EXPECT_EQ(device.TestCooperativeLevel(), kDeviceOk);
    EXPECT_EQ(device.Present(), kDeviceOk);
    EXPECT_EQ(device.GetPresentCount(), 2u) << "the failed present counts as a call too";
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u) << "reset restores defaults";
    EXPECT_EQ(device.GetBackBufferDesc().width, 800u);
    EXPECT_EQ(device.GetViewport(), (Viewport{0, 0, 800, 600, 0.0f, 1.0f}));
}

TEST(RecordingDevice, ForeignResourcesAreNotBound) {
    RecordingDevice a(64, 64), b(64, 64);
    auto texture = MakeTexture(b);
    // A texture made by another device is refused and the binding stays empty.
    EXPECT_EQ(a.SetTexture(0, texture.get()), kDeviceInvalidCall);
    EXPECT_EQ(a.GetTexture(0), nullptr);
}

TEST(RecordingDevice, ResourceOutlivingItsDeviceIsDetached) {
    std::unique_ptr<Texture> texture;
    {
        RecordingDevice device(64, 64);
        texture = MakeTexture(device);
        device.SetTexture(0, texture.get());
    }
    LockedRect rect;
    // Leaving the scope destroyed the device while the texture was still bound; the texture must
    // still lock and unlock on its own.
    ASSERT_EQ(texture->LockRect(0, rect, 0), kDeviceOk);
    EXPECT_EQ(texture->UnlockRect(0), kDeviceOk);
    texture.reset(); // must not touch the destroyed device
}

} // namespace
