// The render device without a GPU: handles, textures, materials, blits, and
// the culling, batching and draw-call figures of submitted frames.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/render/render_device.h"

namespace engine {
namespace {

// A case's test name: its description with every other character made '_'.
struct CaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& p) const {
        // Works for any case struct with a `what` text. The descriptions within one suite must
        // still differ after the replacement, since GoogleTest refuses duplicate names: "one mesh
        // one material" becomes "one_mesh_one_material".
        std::string s = p.param.what;
        // The cast matters because isalnum is undefined for negative char values.
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    }
};

// GoogleTest builds a new fixture for each test, so every test starts with a fresh device and no
// handle carries over from another.
class RenderDeviceTest : public ::testing::Test {
protected:
    RenderDevice device;  // no context: the CPU path

    // A portrait frame with one camera 10 units in front of the origin and no light. Tests that
    // want shadows set hasLight themselves; otherwise the draw calls are those of the cameras and
    // the 2D pass.
    DrawList FrameWithCamera() {
        DrawList list;
        list.width = 540;
        list.height = 960;
        CameraDesc cam;
        cam.position = {0, 0, -10};
        list.cameras.push_back(cam);
        return list;
    }
};

TEST_F(RenderDeviceTest, RunsWithoutGpu) {
    EXPECT_FALSE(device.HasGpu());
    EXPECT_FALSE(device.GpuError().empty());
    DrawList list = FrameWithCamera();
    // Submitting still works without a GPU: the frame is culled, batched and counted, and `drawn`
    // tells that no picture came of it.
    const FrameStats& st = device.Submit(list);
    EXPECT_FALSE(st.drawn);
    Image img;
    std::string error;
    EXPECT_FALSE(device.ReadFramePixels(img, &error));
    EXPECT_NE(error.find("nothing was drawn"), std::string::npos) << error;
    // The message must begin with the path that could not be written, so that a log line makes
    // sense by itself.
    EXPECT_FALSE(device.SaveScreenshot("/tmp/never.png", &error));
    EXPECT_EQ(error.rfind("/tmp/never.png: ", 0), 0u);
}

TEST_F(RenderDeviceTest, HandlesGoStaleWhenDestroyed) {
    MeshHandle a = device.CreateMesh(MakeBox());
    ASSERT_TRUE(a);
    // A box has 4 vertices for each of its 6 faces, not 8 shared corners, which makes 24.
    EXPECT_EQ(device.GetMeshInfo(a)->vertexCount, 24u);
    device.DestroyMesh(a);
    EXPECT_EQ(device.GetMeshInfo(a), nullptr);
    MeshHandle b = device.CreateMesh(MakeQuad());  // may reuse the slot
    // Checked again after a new mesh was made: even if that mesh took over the slot, the old
    // handle must not reach it. A slot number alone could not tell the two apart.
    EXPECT_EQ(device.GetMeshInfo(a), nullptr);
    ASSERT_NE(device.GetMeshInfo(b), nullptr);
    EXPECT_EQ(device.GetMeshInfo(b)->vertexCount, 4u);
    device.DestroyMesh(a);  // stale: ignored, b survives
    EXPECT_NE(device.GetMeshInfo(b), nullptr);

    // Materials and textures follow the same rule: after destruction a lookup gives null and a
    // change is refused.
    MaterialHandle m = device.CreateMaterial();
    device.DestroyMaterial(m);
    EXPECT_EQ(device.GetMaterial(m), nullptr);
    TextureHandle t = device.CreateTexture(Image(2, 2));
    device.DestroyTexture(t);
    EXPECT_EQ(device.GetTextureInfo(t), nullptr);
    EXPECT_FALSE(device.SetPixels(t, Image(1, 1)));
}

TEST_F(RenderDeviceTest, BadMeshDataIsRefused) {
    MeshData m = MakeBox();
    // The new index points past the 24 vertices, and it also leaves 37 indices, which is no whole
    // number of triangles. The check below reads the message only as far as the word indices.
    m.indices.push_back(999);
    std::string error;
    EXPECT_FALSE(device.CreateMesh(m, &error));
    EXPECT_EQ(error.rfind("mesh data: indices", 0), 0u) << error;
    MeshHandle ok = device.CreateMesh(MakeBox());
    // A refused update must leave the old mesh whole: still 12 triangles, or 36 indices.
    EXPECT_FALSE(device.UpdateMesh(ok, m, &error));
    EXPECT_EQ(device.GetMeshInfo(ok)->indexCount, 36u);  // unchanged
}

TEST_F(RenderDeviceTest, PrimitiveMeshesAreSharedAndInfoIsKept) {
    // A primitive is made once per type and handed out again, which lets draws from different
    // callers merge by mesh.
    MeshHandle box = device.PrimitiveMesh(PrimitiveType::Box);
    EXPECT_EQ(device.PrimitiveMesh(PrimitiveType::Box), box);
    EXPECT_NE(device.PrimitiveMesh(PrimitiveType::Sphere), box);
    const MeshInfo* info = device.GetMeshInfo(box);
    EXPECT_FLOAT_EQ(info->bounds.max.x, 0.5f);
    EXPECT_FALSE(info->skinned);

    MeshData skinned = MakeBox();
    skinned.boneIndices.assign(skinned.VertexCount(), 0);
    // The bone count is the highest index plus one, so a single vertex on bone 3 makes it 4,
    // although bones 1 and 2 are unused.
    skinned.boneIndices[5] = 3;
    MeshHandle s = device.CreateMesh(skinned);
    EXPECT_TRUE(device.GetMeshInfo(s)->skinned);
    EXPECT_EQ(device.GetMeshInfo(s)->boneCount, 4);
}

TEST_F(RenderDeviceTest, TexturesKeepCpuPixelsAndSamplerState) {
    TextureHandle t = device.CreateTexture(Image(64, 32, {9, 9, 9, 255}),
                                           {FilterMode::Trilinear, WrapMode::Clamp, true});
    const TextureInfo* info = device.GetTextureInfo(t);
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 32);
    // Halving the longer side gives 64, 32, 16, 8, 4, 2 and 1, which is 7 levels.
    EXPECT_EQ(info->mipCount, 7);
    // Without a GPU the upload stays pending, while the pixels can already be read and changed on
    // the CPU.
    EXPECT_TRUE(info->uploadPending);
    EXPECT_EQ(info->sampler.filter, FilterMode::Trilinear);

    uint64_t v = info->version;
    // Gives direct access to the CPU pixels. ApplyTexture has to follow, as it raises the version
    // that marks the content as changed.
    Image* px = device.EditPixels(t);
    px->SetPixel(3, 4, {1, 2, 3, 4});
    device.ApplyTexture(t);
    EXPECT_GT(device.GetTextureInfo(t)->version, v);
    EXPECT_EQ(device.GetPixels(t)->GetPixel(3, 4), (Color32{1, 2, 3, 4}));

    // Turning mipmaps off in the sampler reduces the count to the base level alone.
    device.SetSampler(t, {FilterMode::Point, WrapMode::Repeat, false});
    EXPECT_EQ(device.GetTextureInfo(t)->sampler.filter, FilterMode::Point);
    EXPECT_EQ(device.GetTextureInfo(t)->mipCount, 1);

    // New pixels may have another size; the texture takes it on under the same handle.
    ASSERT_TRUE(device.SetPixels(t, Image(8, 8)));
    EXPECT_EQ(device.GetTextureInfo(t)->width, 8);

    // The device's white texture is not the caller's to destroy.
    device.DestroyTexture(device.WhiteTexture());
    EXPECT_NE(device.GetTextureInfo(device.WhiteTexture()), nullptr);
}

TEST_F(RenderDeviceTest, RenderTargetsBlitAndReadBackOnTheCpu) {
    // Four different corners, so that a flip or swapped axes in the blit would show.
    Image src(2, 2);
    src.SetPixel(0, 0, {255, 0, 0, 255});
    src.SetPixel(1, 0, {0, 255, 0, 255});
    src.SetPixel(0, 1, {0, 0, 255, 255});
    src.SetPixel(1, 1, {255, 255, 255, 0});
    TextureHandle tex = device.CreateTexture(src, {FilterMode::Point, WrapMode::Clamp, true});
    // Neither square nor the source's shape: each texel covers 2 by 3 pixels, so row 5 of the
    // target comes from row 1 of the source.
    RenderTargetHandle rt = device.CreateRenderTarget(4, 6);
    TextureHandle color = device.RenderTargetTexture(rt);
    ASSERT_TRUE(color);
    EXPECT_TRUE(device.GetTextureInfo(color)->isRenderTarget);
    // The colour texture belongs to its target and is filled by blits; setting its pixels directly
    // is refused.
    EXPECT_FALSE(device.SetPixels(color, Image(1, 1)));

    ASSERT_TRUE(device.Blit(tex, rt));
    Image out;
    ASSERT_TRUE(device.ReadPixels(rt, out));
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 6);
    EXPECT_EQ(out.GetPixel(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(out.GetPixel(3, 0), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(out.GetPixel(0, 5), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(out.GetPixel(3, 5), (Color32{255, 255, 255, 0}));  // alpha copied, not blended

    // An empty source leaves the clear colour.
    TextureHandle empty = device.CreateTexture(Image());
    // A texture without pixels is no error: the blit succeeds and only clears the target, here to
    // fully transparent black.
    ASSERT_TRUE(device.Blit(empty, rt, {0, 0, 0, 0}));
    device.ReadPixels(rt, out);
    EXPECT_EQ(out.GetPixel(2, 2), (Color32{0, 0, 0, 0}));

    // The target takes its colour texture with it, so both handles go stale at once, and later
    // blits and reads are refused.
    device.DestroyRenderTarget(rt);
    EXPECT_EQ(device.GetTextureInfo(color), nullptr);
    EXPECT_FALSE(device.Blit(tex, rt));
    std::string error;
    EXPECT_FALSE(device.ReadPixels(rt, out, &error));
    EXPECT_EQ(error, "render target handle is stale");
}

TEST_F(RenderDeviceTest, ClonedMaterialsChangeAlone) {
    MaterialDesc desc;
    desc.color = {1, 0, 0, 1};
    MaterialHandle shared = device.CreateMaterial(desc);
    MaterialHandle own = device.CloneMaterial(shared);
    // GetMaterial returns the device's own record, so writing through the pointer changes the
    // material without a further call.
    device.GetMaterial(own)->color = {0, 1, 0, 1};
    TextureHandle tex = device.CreateTexture(Image(1, 1));
    device.GetMaterial(own)->SetTexture(kMainTexture, tex);
    EXPECT_EQ(device.GetMaterial(shared)->color, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(device.GetMaterial(shared)->Texture(kMainTexture));
    EXPECT_EQ(device.GetMaterial(own)->Texture(kMainTexture), tex);
    // Setting an empty handle removes the entry instead of storing it, so the list is empty again.
    device.GetMaterial(own)->SetTexture(kMainTexture, {});
    EXPECT_TRUE(device.GetMaterial(own)->textures.empty());
    // Cloning an empty handle gives an empty handle, not a default material.
    EXPECT_FALSE(device.CloneMaterial(MaterialHandle{}));
}

TEST_F(RenderDeviceTest, FontsLoadOnceAndMeasureWithTheDefault) {
    FontHandle def = device.DefaultFont();
    // The result depends on a font being found on the machine, so the test is skipped without one.
    if (!def) GTEST_SKIP() << "default font missing";
    // Loading the same file again returns the handle it already has.
    EXPECT_EQ(device.LoadFont(DefaultFontPath(false)), def);
    FontHandle bold = device.DefaultFont(true);
    EXPECT_NE(bold, def);
    // An empty font handle stands for the default font, so both measurements must agree.
    Vec2 a = device.MeasureText({}, "Level 1", 30);
    Vec2 b = device.MeasureText(def, "Level 1", 30);
    EXPECT_GT(a.x, 0);
    EXPECT_EQ(a.x, b.x);
    EXPECT_GT(device.MeasureText(bold, "Level 1", 30).x, a.x);  // bold runs wider
    std::string error;
    EXPECT_FALSE(device.LoadFont("/missing.ttf", &error));
    // A failed change of the default font leaves the current one in place.
    EXPECT_FALSE(device.SetDefaultFont(false, "/missing.ttf", &error));
    EXPECT_EQ(device.DefaultFont(), def);
}

// ---- frames

struct BatchCase {
    const char* what;
    int meshes;          // distinct meshes cycled through
    int materials;       // distinct materials cycled through
    // Draw i uses mesh i % meshes and material i % materials, so neighbouring draws differ and
    // merging depends on sorting.
    int draws;
    bool light;
    bool transparent;    // the materials blend
    // The total, with the shadow calls included: "with shadows" expects 2, one for the camera and
    // one for the shadow pass.
    int expectedCalls;
    int expectedShadowCalls;
    // The materials opt in to sharing batches; they then differ in colour and rim.
    bool share = false;
};

class RenderBatchingTest : public RenderDeviceTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(RenderBatchingTest, CountsDrawCalls) {
    const BatchCase& c = GetParam();
    std::vector<MeshHandle> meshes;
    // Widths of 1, 2 and 3 make separate meshes with the same 12 triangles each, which keeps the
    // triangle check simple.
    for (int i = 0; i < c.meshes; ++i) meshes.push_back(device.CreateMesh(MakeBox({1.0f + i, 1, 1})));
    std::vector<MaterialHandle> mats;
    for (int i = 0; i < c.materials; ++i) {
        MaterialDesc d;
        d.blend = c.transparent ? BlendMode::Transparent : BlendMode::Opaque;
        if (c.share) {
            d.shareBatch = true;
            // Each material gets its own colour and rim, so a merged batch has to carry these
            // values per draw.
            d.color = {0.25f * float(i), 0.5f, 1, 1};
            d.rim = 0.1f * float(i);
        }
        mats.push_back(device.CreateMaterial(d));
    }
    DrawList list = FrameWithCamera();
    list.hasLight = c.light;
    // Places the boxes in rows of five, x from -2 to 2, all at z = 0. Scaled by 0.3 the widest is
    // 0.9 wide, so neighbours 1 apart do not touch and closeness does not keep sharing draws
    // apart.
    for (int i = 0; i < c.draws; ++i)
        list.AddMesh(meshes[size_t(i % c.meshes)], mats[size_t(i % c.materials)],
                     Mat4::TRS({float(i % 5) - 2, float(i / 5) * 0.5f - 2, 0}, {}, {0.3f, 0.3f, 0.3f}));
    const FrameStats& st = device.Submit(list);
    EXPECT_EQ(st.meshDraws, c.draws);
    EXPECT_EQ(st.visibleDraws, c.draws);
    EXPECT_EQ(st.drawCalls, c.expectedCalls);
    EXPECT_EQ(st.shadowDrawCalls, c.expectedShadowCalls);
    // Counts each box once, 12 triangles apiece, even when the shadow pass draws it a second time.
    EXPECT_EQ(st.triangles, 12 * c.draws);
}

// Opaque draws need one call for each pair of mesh and material in use, and shadows one for each
// mesh. With 3 meshes and 2 materials, 30 draws reach all 6 pairs, so 6 + 3 = 9. Sharing materials
// count as one, which gives 3 + 3. Transparent draws cast no shadow and merge only with a
// neighbour in the sorted order, so two alternating meshes cost 8 calls for 8 draws.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBatchingTest,
    ::testing::Values(BatchCase{"one mesh one material", 1, 1, 10, false, false, 1, 0},
                      BatchCase{"with shadows", 1, 1, 10, true, false, 2, 1},
                      BatchCase{"materials interleaved", 1, 2, 10, false, false, 2, 0},
                      BatchCase{"shadows ignore materials", 1, 3, 12, true, false, 3 + 1, 1},
                      BatchCase{"meshes times materials", 3, 2, 30, true, false, 6 + 3, 3},
                      // Alternating meshes cannot merge once sorted back to front.
                      BatchCase{"transparent ones cast none", 2, 1, 8, true, true, 8, 0},
                      BatchCase{"sharing materials interleaved", 1, 3, 12, true, false, 1 + 1, 1, true},
                      BatchCase{"sharing materials one batch per mesh", 3, 2, 30, true, false, 3 + 3, 3, true},
                      // All at one depth: back to front keeps the list's order.
                      BatchCase{"sharing transparent ones in their order", 1, 2, 8, false, true, 1, 0, true},
                      BatchCase{"sharing transparent ones between meshes", 2, 2, 8, false, true, 8, 0, true}),
    CaseName());

// What keeps a material that opts in to sharing out of another's batch: any
// difference but its colour and rim, or not opting in.
struct ShareStateCase {
    const char* what;
    // Changes one thing in a copy of the first material. The texture is made for every case,
    // though only the main texture case uses it. A plain function pointer is enough because the
    // lambdas capture nothing.
    void (*differ)(MaterialDesc& second, TextureHandle texture);
    // 1 if the two materials still share a batch, 2 if the difference parts them.
    int expectedCalls;
};

class ShareStateTest : public RenderDeviceTest, public ::testing::WithParamInterface<ShareStateCase> {};

TEST_P(ShareStateTest, OnlyColourAndRimMayDiffer) {
    MaterialDesc first;
    first.shareBatch = true;
    // Copied after opting in, so both materials share unless the case takes that away.
    MaterialDesc second = first;
    GetParam().differ(second, device.CreateTexture(Image(2, 2)));
    MaterialHandle a = device.CreateMaterial(first), b = device.CreateMaterial(second);
    MeshHandle box = device.PrimitiveMesh(PrimitiveType::Box);
    DrawList list = FrameWithCamera();
    // The materials alternate along x = -2, -0.5, 1 and 2.5. The gaps of 0.5 between unit boxes
    // ensure that closeness does not decide the result, only the material's state.
    for (int i = 0; i < 4; ++i) list.AddMesh(box, i % 2 ? b : a, Mat4::TRS({float(i) * 1.5f - 2, 0, 0}, {}, {1, 1, 1}));
    EXPECT_EQ(device.Submit(list).drawCalls, GetParam().expectedCalls);
}

// Colour and rim may differ within a batch, and the name has no effect on drawing. The others
// change shader state, blending, culling or texturing, which holds for a whole batch, so each of
// them needs a second call.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareStateTest,
    ::testing::Values(
        ShareStateCase{"colour", [](MaterialDesc& m, TextureHandle) { m.color = {1, 0, 0, 0.5f}; }, 1},
        ShareStateCase{"rim", [](MaterialDesc& m, TextureHandle) { m.rim = 0.9f; }, 1},
        ShareStateCase{"name", [](MaterialDesc& m, TextureHandle) { m.name = "other"; }, 1},
        ShareStateCase{"not opted in", [](MaterialDesc& m, TextureHandle) { m.shareBatch = false; }, 2},
        ShareStateCase{"shading", [](MaterialDesc& m, TextureHandle) { m.shading = Shading::Unlit; }, 2},
        ShareStateCase{"blending", [](MaterialDesc& m, TextureHandle) { m.blend = BlendMode::Transparent; }, 2},
        ShareStateCase{"sides", [](MaterialDesc& m, TextureHandle) { m.doubleSided = true; }, 2},
        ShareStateCase{"main texture", [](MaterialDesc& m, TextureHandle tex) { m.SetTexture(kMainTexture, tex); }, 2},
        ShareStateCase{"texture scale", [](MaterialDesc& m, TextureHandle) { m.textureScale = {2, 1}; }, 2},
        ShareStateCase{"texture offset", [](MaterialDesc& m, TextureHandle) { m.textureOffset = {0, 0.5f}; }, 2}),
    CaseName());

// Opaque meshes meeting at the same depth show the one drawn last, so a
// draw of a sharing material joins an earlier batch only past draws that
// come nowhere near it. Materials are made in the order first, between,
// second (the order their draws are sorted in); `between` does not share.
struct ShareOrderCase {
    const char* what;
    // Where the boxes between are (one batch); the first is at x = -1, the second at 0.
    std::vector<Vec3> between;
    int expectedCalls;
};

class ShareOrderTest : public RenderDeviceTest, public ::testing::WithParamInterface<ShareOrderCase> {};

TEST_P(ShareOrderTest, JoinsOnlyPastWhatIsFarAway) {
    MaterialDesc shared;
    shared.shareBatch = true;
    // The order of these three creations is part of the test, because it decides how the draws are
    // sorted. Moving one would change which draw lies between the others.
    MaterialHandle first = device.CreateMaterial(shared);
    MaterialHandle between = device.CreateMaterial();
    shared.color = {0, 1, 0, 1};
    MaterialHandle second = device.CreateMaterial(shared);
    MeshHandle box = device.PrimitiveMesh(PrimitiveType::Box);
    DrawList list = FrameWithCamera();
    // Added in the reverse of the material order, so that the result must come from the sorting
    // and not from the order of the list.
    list.AddMesh(box, second, Mat4::TRS({0, 0, 0}, {}, {1, 1, 1}));
    for (Vec3 at : GetParam().between) list.AddMesh(box, between, Mat4::TRS(at, {}, {1, 1, 1}));
    list.AddMesh(box, first, Mat4::TRS({-1, 0, 0}, {}, {1, 1, 1}));
    const FrameStats& st = device.Submit(list);
    // Makes sure no box was culled, since a missing one could lower the number of calls and hide a
    // wrong merge.
    EXPECT_EQ(st.visibleDraws, static_cast<int>(list.draws.size()));
    EXPECT_EQ(st.drawCalls, GetParam().expectedCalls);
}

// Boxes are 1 wide, so the second spans x from -0.5 to 0.5. A box at x = 1 begins at 0.5 and
// touches it; at 1.0001 the gap is too small to count as apart, and at 1.1 the gap of 0.1 is
// enough. The last two cases show that closeness is judged for each draw in the batch between, not
// for the box around them all.
INSTANTIATE_TEST_SUITE_P(Cases, ShareOrderTest,
                         ::testing::Values(ShareOrderCase{"far", {{3, 0, 0}}, 2},
                                           ShareOrderCase{"overlapping", {{0.5f, 0, 0}}, 3},
                                           // Faces that only touch may meet at one depth.
                                           ShareOrderCase{"touching", {{1, 0, 0}}, 3},
                                           ShareOrderCase{"a hair apart", {{1.0001f, 0, 0}}, 3},
                                           ShareOrderCase{"a little apart", {{1.1f, 0, 0}}, 2},
                                           // The batch between spans the second, but none of its draws is near it.
                                           ShareOrderCase{"above and below", {{0, 4, 0}, {0, -4, 0}}, 2},
                                           ShareOrderCase{"above and on it", {{0, 4, 0}, {0, 0.5f, 0}}, 3}),
                         CaseName());

TEST_F(RenderDeviceTest, CullingMasksAndStaleHandles) {
    MeshHandle box = device.PrimitiveMesh(PrimitiveType::Box);
    MaterialHandle mat = device.CreateMaterial();
    DrawList list = FrameWithCamera();
    list.AddMesh(box, mat, Mat4::TRS({0, 0, 0}, {}, {1, 1, 1}));
    list.AddMesh(box, mat, Mat4::TRS({0, 0, -20}, {}, {1, 1, 1}));  // behind the camera
    list.AddMesh(box, mat, Mat4::TRS({0, 1, 0}, {}, {1, 1, 1}), 5);  // layer 5
    list.AddMesh(MeshHandle::Make(77, 0, 3), mat, Mat4());                    // never existed
    MaterialHandle gone = device.CreateMaterial();
    device.DestroyMaterial(gone);
    list.AddMesh(box, gone, Mat4());
    list.cameras[0].cullingMask = ~(1u << 5);
    const FrameStats& st = device.Submit(list);
    EXPECT_EQ(st.meshDraws, 5);
    EXPECT_EQ(st.rejectedDraws, 2);
    EXPECT_EQ(st.visibleDraws, 1);
    EXPECT_EQ(st.drawCalls, 1);
}

// Another device (another engine's, or the one this replaced) numbers its
// objects alike: none of its handles reads as one of this device's.
TEST_F(RenderDeviceTest, AnotherDevicesHandlesReadNull) {
    RenderDevice other;
    const MeshHandle mine = device.CreateMesh(MakeBox());
    const MeshHandle theirs = other.CreateMesh(MakeBox());
    ASSERT_EQ(mine.index, theirs.index);
    ASSERT_EQ(mine.generation, theirs.generation);
    EXPECT_TRUE(device.Contains(mine));
    EXPECT_FALSE(device.Contains(theirs));
    EXPECT_EQ(device.GetMeshInfo(theirs), nullptr);
    device.DestroyMesh(theirs);
    EXPECT_TRUE(device.Contains(mine));
    EXPECT_TRUE(other.Contains(theirs));
}

TEST_F(RenderDeviceTest, CamerasDrawInDepthOrderEachWithItsOwnPass) {
    MeshHandle box = device.PrimitiveMesh(PrimitiveType::Box);
    MaterialHandle mat = device.CreateMaterial();
    DrawList list = FrameWithCamera();
    CameraDesc second = list.cameras[0];
    second.depth = -1;
    second.viewport = {0, 0, 0.5f, 0.5f};
    list.cameras.push_back(second);
    CameraDesc broken = list.cameras[0];
    broken.target = RenderTargetHandle::Make(5, 0, 9);  // no such target: skipped
    list.cameras.push_back(broken);
    list.AddMesh(box, mat, Mat4());
    const FrameStats& st = device.Submit(list);
    EXPECT_EQ(st.cameras, 2);
    EXPECT_EQ(st.drawCalls, 2);
}

TEST_F(RenderDeviceTest, SkinnedDrawsNeedTheirBones) {
    MeshData data = MakeBox();
    data.boneIndices.assign(data.VertexCount(), 0);
    // The second half of the vertices uses bone 1, so the mesh needs at least two matrices.
    for (size_t i = 12; i < data.VertexCount(); ++i) data.boneIndices[i] = 1;
    MeshHandle mesh = device.CreateMesh(data);
    MaterialHandle mat = device.CreateMaterial();
    DrawList list = FrameWithCamera();
    // The first list matches the mesh's two bones; the second is one short.
    std::vector<Mat4> two(2), one(1);
    list.AddSkinnedMesh(mesh, mat, two);
    list.AddSkinnedMesh(mesh, mat, two);
    list.AddSkinnedMesh(mesh, mat, one);  // bone 1 missing: refused
    const FrameStats& st = device.Submit(list);
    EXPECT_EQ(st.rejectedDraws, 1);
    EXPECT_EQ(st.drawCalls, 2);  // skinned draws never merge
}

TEST_F(RenderDeviceTest, UiBatchesByTextureInOrder) {
    if (!device.DefaultFont()) GTEST_SKIP() << "default font missing";
    TextureHandle tex = device.CreateTexture(Image(4, 4, {255, 255, 255, 255}));
    DrawList list = FrameWithCamera();
    UiQuad panel;
    panel.rect = {10, 10, 200, 100};
    list.AddQuad(panel);
    UiText label;
    label.text = "Level 1";
    label.rect = panel.rect;
    list.AddText(label);   // text and plain quads share the glyph atlas
    list.AddQuad(panel);
    UiQuad image = panel;
    image.texture = tex;
    list.AddQuad(image);
    list.AddQuad(image);
    list.AddText(label);
    UiQuad gone = panel;
    gone.texture = TextureHandle::Make(999, 0, 1);
    list.AddQuad(gone);    // skipped
    // Invisible ones too: a hidden overlay (a quad between two textured ones
    // would also split their batch) and a faded-out text.
    UiQuad hidden = panel;
    hidden.color.a = 0.001f;
    list.AddQuad(image);
    list.AddQuad(hidden);
    UiText faded = label;
    faded.color.a = 0;
    list.AddText(faded);
    list.AddQuad(image);
    const FrameStats& st = device.Submit(list);
    EXPECT_EQ(st.uiQuads, 6);
    EXPECT_EQ(st.uiGlyphs, 2 * 6);  // "Level 1" without the space
    EXPECT_EQ(st.uiDrawCalls, 4);
    EXPECT_EQ(st.drawCalls, 4);      // the camera sees no meshes
}

// Items of the 2D pass that share no pixels may be drawn out of order, so a
// later image joins an earlier batch of its texture unless something drawn
// in between overlaps it.
struct UiOrderCase {
    const char* what;
    struct Item {
        // An index into the textures the test creates, not a device handle.
        int texture;  // 0, 1 or 2
        Rect rect;
    };
    // In the order they are added, which is also the order they must appear in wherever they
    // overlap.
    std::vector<Item> items;
    int expectedCalls;
};

class UiOrderTest : public RenderDeviceTest, public ::testing::WithParamInterface<UiOrderCase> {};

TEST_P(UiOrderTest, MergesOnlyWhatOverlapsNothingBetween) {
    TextureHandle tex[3];
    // Same content but separate textures, since batches go by handle and not by pixels.
    for (TextureHandle& t : tex) t = device.CreateTexture(Image(4, 4, {255, 255, 255, 255}));
    DrawList list = FrameWithCamera();
    for (const UiOrderCase::Item& item : GetParam().items) {
        UiQuad q;
        q.rect = item.rect;
        q.texture = tex[item.texture];
        list.AddQuad(q);
    }
    const FrameStats& st = device.Submit(list);
    // All items must be drawn, so that a low number of calls can only come from merging.
    EXPECT_EQ(st.uiQuads, static_cast<int>(GetParam().items.size()));
    EXPECT_EQ(st.uiDrawCalls, GetParam().expectedCalls);
}

// In "apart" the third quad shares no pixels with the second and joins the first one's batch, and
// the fourth likewise joins the second: 2 calls. In "over what came between" the middle quad spans
// x from 5 to 45 and the last begins at 40, so it has to stay on top and needs a third call.
// Overlapping an item of the batch it joins does no harm, because order is kept within a batch.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiOrderTest,
    ::testing::Values(
        UiOrderCase{"apart", {{0, {0, 0, 10, 10}}, {1, {20, 0, 10, 10}}, {0, {40, 0, 10, 10}}, {1, {60, 0, 10, 10}}}, 2},
        UiOrderCase{"stacked", {{0, {0, 0, 10, 10}}, {1, {0, 0, 10, 10}}, {0, {0, 0, 10, 10}}, {1, {0, 0, 10, 10}}}, 4},
        // Edges that only touch count as overlapping.
        UiOrderCase{"touching", {{0, {0, 0, 10, 10}}, {1, {10, 0, 10, 10}}, {0, {20, 0, 10, 10}}}, 3},
        UiOrderCase{"over one, beside the other", {{0, {0, 0, 10, 10}}, {1, {5, 5, 10, 10}}, {0, {40, 0, 10, 10}}}, 2},
        UiOrderCase{"over what came between", {{0, {0, 0, 10, 10}}, {1, {5, 0, 40, 10}}, {0, {40, 0, 10, 10}}}, 3},
        // A new texture goes as early as it can, so what follows it may
        // still join the batch it passed.
        UiOrderCase{"a new texture goes early", {{0, {0, 0, 10, 10}}, {1, {40, 0, 10, 10}}, {0, {45, 5, 10, 10}}}, 2},
        // Labels (texture 2) over their icons: the second icon goes before
        // the first label, so both labels share a batch.
        UiOrderCase{"labels over icons",
                    {{0, {0, 0, 20, 20}}, {2, {10, 0, 20, 10}}, {1, {0, 40, 20, 20}}, {2, {10, 40, 20, 10}}},
                    3}),
    CaseName());

}  // namespace
}  // namespace engine
