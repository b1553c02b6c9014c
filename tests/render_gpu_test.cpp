// Real frames through an offscreen GL context (Mesa's software renderer does
// here), once with desktop GL 3.3 and once with GLES 3.0, the browser's
// dialect. Skipped where no context can be made.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/platform.h"
#include "engine/render/render_device.h"
#include "support/files.h"

namespace engine {
namespace {

constexpr int kWidth = 96, kHeight = 128;
const Color kClear{0.2f, 0.3f, 0.5f, 1};

class RenderGpuTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        PlatformConfig config;
        config.width = kWidth;
        config.height = kHeight;
        config.preferGles = GetParam();
        platform_ = CreateHeadlessPlatform(config);
        if (platform_->Graphics() == GraphicsApi::None) GTEST_SKIP() << platform_->GraphicsError();
        device_ = std::make_unique<RenderDevice>(RenderContextOf(*platform_), RenderOptions{512});
        // A context that exists but cannot run the renderer is a real fault.
        ASSERT_TRUE(device_->HasGpu()) << device_->GpuError();
    }
    void TearDown() override {
        device_.reset();
        platform_.reset();
    }

    DrawList Frame(Vec3 cameraPos = {0, 0, -4}, Quat cameraRot = {}) {
        DrawList list;
        list.width = kWidth;
        list.height = kHeight;
        CameraDesc cam;
        cam.position = cameraPos;
        cam.rotation = cameraRot;
        cam.clearColor = kClear;
        cam.main = true;
        list.cameras.push_back(cam);
        list.hasLight = true;
        return list;
    }

    Image Capture() {
        Image img;
        std::string error;
        EXPECT_TRUE(device_->ReadFramePixels(img, &error)) << error;
        return img;
    }

    static int Brightness(Color32 c) { return c.r + c.g + c.b; }
    // GL may round a channel's last bit either way.
    static bool Near(Color32 a, Color32 b) {
        return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 && std::abs(a.a - b.a) <= 1;
    }

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<RenderDevice> device_;
};

TEST_P(RenderGpuTest, LitBoxCoversTheCentre) {
    MaterialDesc red;
    red.color = {0.9f, 0.2f, 0.2f, 1};
    MaterialHandle mat = device_->CreateMaterial(red);
    DrawList list = Frame();
    list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Box), mat, Mat4::TRS({}, Quat::Euler(20, 30, 0), {1, 1, 1}));
    const FrameStats& st = device_->Submit(list);
    EXPECT_TRUE(st.drawn);
    EXPECT_EQ(st.drawCalls, 2);  // shadow map + camera
    Image img = Capture();
    ASSERT_EQ(img.width, kWidth);
    ASSERT_EQ(img.height, kHeight);
    Color32 centre = img.GetPixel(kWidth / 2, kHeight / 2);
    Color32 clear = ToColor32(kClear);
    EXPECT_FALSE(Near(centre, clear));
    EXPECT_GT(centre.r, centre.b);  // the box's red, lit
    EXPECT_GT(centre.r, 60);
    EXPECT_TRUE(Near(img.GetPixel(2, 2), clear));  // the corner stays clear
}

// Materials that share a batch take their colour and rim from each
// instance: the picture is the one their separate batches draw, bit for bit.
TEST_P(RenderGpuTest, SharingMaterialsDrawEachInstanceInItsOwnColour) {
    const Color colours[3] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.9f, 0.2f, 1}, {0.2f, 0.2f, 0.9f, 1}};
    const float rims[3] = {0, 0.5f, 1};
    auto frame = [&](bool share, int& calls) {
        DrawList list = Frame();
        for (int i = 0; i < 3; ++i) {
            MaterialDesc d;
            d.color = colours[i];
            d.rim = rims[i];
            d.shareBatch = share;
            list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Box), device_->CreateMaterial(d),
                         Mat4::TRS({float(i - 1) * 1.3f, 0, 0}, Quat::Euler(20, 30, 0), {0.8f, 0.8f, 0.8f}));
        }
        calls = device_->Submit(list).drawCalls;
        return Capture();
    };
    int apartCalls = 0, sharedCalls = 0;
    Image apart = frame(false, apartCalls);
    Image shared = frame(true, sharedCalls);
    EXPECT_EQ(apartCalls, 1 + 3);  // the shadow map, then a batch per material
    EXPECT_EQ(sharedCalls, 1 + 1);
    EXPECT_TRUE(apart.pixels == shared.pixels);
    // Left red, middle green, right blue.
    const int y = kHeight / 2;
    Color32 left = shared.GetPixel(12, y), middle = shared.GetPixel(kWidth / 2, y), right = shared.GetPixel(84, y);
    EXPECT_GT(left.r, left.g + 60);
    EXPECT_GT(left.r, left.b + 60);
    EXPECT_GT(middle.g, middle.r + 60);
    EXPECT_GT(middle.g, middle.b + 60);
    EXPECT_GT(right.b, right.r + 60);
    EXPECT_GT(right.b, right.g + 60);
}

TEST_P(RenderGpuTest, BoxShadowsThePlaneBelow) {
    MaterialHandle mat = device_->CreateMaterial();
    DrawList list = Frame({0, 6, -6}, Quat::Euler(45, 0, 0));
    list.light.direction = {0, -1, 0};
    list.light.shadowStrength = 1;
    list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Plane), mat, Mat4());
    list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Box), mat, Mat4::TRS({0, 1.5f, 0}, {}, {2, 0.2f, 2}));
    device_->Submit(list);
    Image lit = Capture();

    // The same view without the box: the pixel where the shadow fell must be brighter.
    DrawList bare = Frame({0, 6, -6}, Quat::Euler(45, 0, 0));
    bare.light = list.light;
    bare.AddMesh(device_->PrimitiveMesh(PrimitiveType::Plane), mat, Mat4());
    device_->Submit(bare);
    Image open = Capture();
    // The middle of the screen sees the plane's centre just past the near
    // edge of the floating box, inside its shadow.
    Color32 shadowed = lit.GetPixel(kWidth / 2, kHeight / 2);
    Color32 unshadowed = open.GetPixel(kWidth / 2, kHeight / 2);
    EXPECT_LT(Brightness(shadowed) + 60, Brightness(unshadowed));
}

TEST_P(RenderGpuTest, UiQuadsAndTextLandWhereAsked) {
    DrawList list = Frame();
    UiQuad q;
    q.rect = {10, 20, 30, 40};
    q.color = {1, 0, 0, 1};
    list.AddQuad(q);
    UiQuad half = q;
    half.rect = {50, 20, 40, 40};
    half.color = {0, 1, 0, 1};
    half.fill = UiFill::Horizontal;
    half.fillAmount = 0.5f;
    list.AddQuad(half);
    UiText t;
    t.text = "88";
    t.rect = {0, 80, kWidth, 40};
    t.color = {1, 1, 0, 1};
    t.style.sizePx = 30;
    t.style.hAlign = HAlign::Center;
    t.style.vAlign = VAlign::Middle;
    list.AddText(t);
    const FrameStats& st = device_->Submit(list);
    EXPECT_EQ(st.uiDrawCalls, 1);
    Image img = Capture();
    EXPECT_EQ(img.GetPixel(25, 40), (Color32{255, 0, 0, 255}));
    EXPECT_TRUE(Near(img.GetPixel(45, 40), ToColor32(kClear)));
    EXPECT_EQ(img.GetPixel(60, 40), (Color32{0, 255, 0, 255}));
    EXPECT_TRUE(Near(img.GetPixel(80, 40), ToColor32(kClear)));  // past the fill
    int yellow = 0;
    for (int y = 80; y < 120; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color32 c = img.GetPixel(x, y);
            if (c.r > 200 && c.g > 200 && c.b < 120) ++yellow;
        }
    EXPECT_GT(yellow, 40);
}

// A scene drawn at a fraction of the screen is stretched over all of it,
// while the 2D pass keeps whole-pixel edges at the full size.
TEST_P(RenderGpuTest, ScaledSceneUnderAFullSizeHud) {
    MaterialDesc red;
    red.color = {0.9f, 0.2f, 0.2f, 1};
    MaterialHandle mat = device_->CreateMaterial(red);
    auto frame = [&](float scale) {
        DrawList list = Frame();
        list.sceneScale = scale;
        list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Box), mat, Mat4::TRS({}, Quat::Euler(20, 30, 0), {1, 1, 1}));
        UiQuad q;
        q.rect = {11, 21, 31, 41};  // odd edges: a scaled-down 2D pass would blur them
        q.color = {0, 1, 0, 1};
        list.AddQuad(q);
        const FrameStats& st = device_->Submit(list);
        return st.drawCalls;
    };
    int fullCalls = frame(1);
    Image full = Capture();
    int scaledCalls = frame(0.5f);
    Image scaled = Capture();
    EXPECT_EQ(scaledCalls, fullCalls + 1);  // the stretch over the screen
    ASSERT_EQ(scaled.width, kWidth);
    ASSERT_EQ(scaled.height, kHeight);
    const Color32 green{0, 255, 0, 255};
    for (auto [x, y] : {std::pair{11, 21}, {41, 61}, {11, 61}, {41, 21}}) EXPECT_EQ(scaled.GetPixel(x, y), green);
    for (auto [x, y] : {std::pair{10, 30}, {42, 30}, {20, 20}, {20, 62}}) EXPECT_NE(scaled.GetPixel(x, y), green);
    // The box is where the full-size frame has it, in about its colour; the corner stays clear.
    Color32 a = full.GetPixel(kWidth / 2, kHeight / 2), b = scaled.GetPixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(a.r, b.r, 24);
    EXPECT_NEAR(a.g, b.g, 24);
    EXPECT_TRUE(Near(scaled.GetPixel(kWidth - 3, kHeight - 3), ToColor32(kClear)));
    // Back at full size, the next frame is drawn straight to the screen again.
    EXPECT_EQ(frame(1), fullCalls);
}

TEST_P(RenderGpuTest, BlitMatchesTheCpuResample) {
    Image src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.SetPixel(x, y, {uint8_t(x * 60), uint8_t(y * 60), uint8_t(200 - x * 40), 255});
    for (FilterMode f : {FilterMode::Point, FilterMode::Bilinear}) {
        TextureHandle tex = device_->CreateTexture(src, {f, WrapMode::Clamp, true});
        RenderTargetHandle rt = device_->CreateRenderTarget(8, 12);
        ASSERT_TRUE(device_->Blit(tex, rt));
        Image gpu;
        ASSERT_TRUE(device_->ReadPixels(rt, gpu));
        Image cpu = Resample(src, 8, 12, f, WrapMode::Clamp);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) {
                Color32 a = gpu.GetPixel(x, y), b = cpu.GetPixel(x, y);
                ASSERT_NEAR(a.r, b.r, 3) << "filter " << int(f) << " at " << x << "," << y;
                ASSERT_NEAR(a.g, b.g, 3) << "filter " << int(f) << " at " << x << "," << y;
                ASSERT_NEAR(a.b, b.b, 3) << "filter " << int(f) << " at " << x << "," << y;
            }
        EXPECT_EQ(device_->GetPixels(device_->RenderTargetTexture(rt))->width, 8);
    }
}

// Drawn at a quarter of its size, a texture reads the level two below its
// own: the GPU must hold the CPU's levels exactly (point filter, so the
// sample is one texel of that level), odd sums and a level that is not
// square included.
TEST_P(RenderGpuTest, MinifiedTexturesReadTheCpuMipLevels) {
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"square", 16, 16}, {"wide", 24, 12}};
    for (const Case& c : cases) {
        Image src(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                src.SetPixel(x, y, {uint8_t(x * 37 + y * 11), uint8_t(x * 5 + y * 53), uint8_t((x ^ y) * 29 + 1), 255});
        TextureHandle tex = device_->CreateTexture(src, {FilterMode::Point, WrapMode::Clamp, true});
        RenderTargetHandle rt = device_->CreateRenderTarget(c.width / 4, c.height / 4);
        ASSERT_TRUE(device_->Blit(tex, rt)) << c.name;
        Image gpu;
        ASSERT_TRUE(device_->ReadPixels(rt, gpu)) << c.name;
        Image cpu = Resample(src, c.width / 4, c.height / 4, FilterMode::Point, WrapMode::Clamp, true);
        for (int y = 0; y < cpu.height; ++y)
            for (int x = 0; x < cpu.width; ++x)
                ASSERT_EQ(gpu.GetPixel(x, y), cpu.GetPixel(x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST_P(RenderGpuTest, CameraIntoRenderTargetAndScreenshot) {
    RenderTargetHandle rt = device_->CreateRenderTarget(32, 32);
    DrawList list = Frame();
    list.cameras[0].target = rt;
    list.cameras[0].clearColor = {0, 1, 0, 1};
    device_->Submit(list);
    Image out;
    ASSERT_TRUE(device_->ReadPixels(rt, out));
    EXPECT_EQ(out.GetPixel(16, 16), (Color32{0, 255, 0, 255}));

    // No camera drew on the screen: it is cleared to black, never left undefined.
    Image screen = Capture();
    EXPECT_EQ(screen.GetPixel(5, 5), (Color32{0, 0, 0, 255}));

    const test_support::TempFolder folder("gpu");
    std::string path = (folder.dir() / "shot.png").string();
    std::string error;
    ASSERT_TRUE(device_->SaveScreenshot(path, &error)) << error;
    Image back;
    ASSERT_TRUE(LoadImageFile(path, back, &error)) << error;
    EXPECT_EQ(back.width, kWidth);
    EXPECT_EQ(back.height, kHeight);
}

TEST_P(RenderGpuTest, SkinnedVerticesFollowTheirBones) {
    // A quad whose vertices all follow bone 0; moving the bone moves the picture.
    MeshData quad = MakeQuad(1);
    quad.boneIndices.assign(quad.VertexCount(), 0);
    MeshHandle mesh = device_->CreateMesh(quad);
    MaterialDesc flat;
    flat.shading = Shading::Unlit;
    flat.color = {1, 1, 0, 1};
    MaterialHandle mat = device_->CreateMaterial(flat);
    DrawList list = Frame();
    list.hasLight = false;
    Mat4 bone = Mat4::TRS({1.0f, 0, 0}, {}, {1, 1, 1});
    list.AddSkinnedMesh(mesh, mat, std::span<const Mat4>(&bone, 1));
    device_->Submit(list);
    Image img = Capture();
    EXPECT_TRUE(Near(img.GetPixel(kWidth / 2, kHeight / 2), ToColor32(kClear)));  // moved away from the centre
    // One unit right at distance 4 with a 60 degree view of 128 pixels: about 28 pixels.
    EXPECT_EQ(img.GetPixel(kWidth / 2 + 28, kHeight / 2), (Color32{255, 255, 0, 255}));
}

// Images that share pixels blend in the order given even when a later one
// of the same texture joins an earlier batch elsewhere.
TEST_P(RenderGpuTest, OverlappingImagesBlendInTheirOrder) {
    TextureHandle red = device_->CreateTexture(Image(2, 2, {255, 0, 0, 255}));
    TextureHandle blue = device_->CreateTexture(Image(2, 2, {0, 0, 255, 255}));
    DrawList list = Frame();
    UiQuad a;
    a.rect = {10, 10, 20, 20};
    a.texture = red;
    list.AddQuad(a);
    UiQuad b = a;
    b.rect = {20, 10, 20, 20};
    b.texture = blue;
    b.color.a = 0.5f;
    list.AddQuad(b);
    UiQuad c = b;
    c.rect = {30, 10, 20, 20};  // over the blue one
    c.texture = red;
    list.AddQuad(c);
    UiQuad d = a;
    d.rect = {60, 10, 10, 10};  // apart: joins the batch before it
    list.AddQuad(d);
    const FrameStats& st = device_->Submit(list);
    EXPECT_EQ(st.uiDrawCalls, 3);
    Image img = Capture();
    Color32 redOverBlue = img.GetPixel(35, 20);
    EXPECT_GT(redOverBlue.r, redOverBlue.b + 30);  // blue last would leave it bluer than red
    Color32 blueOverRed = img.GetPixel(25, 20);
    EXPECT_NEAR(blueOverRed.r, blueOverRed.b, 2);
    EXPECT_EQ(img.GetPixel(65, 15), (Color32{255, 0, 0, 255}));
}

// A frame like the last one only binds and draws: attributes stay in the
// meshes' vertex arrays, uniforms and buffers in the programs and the GPU.
TEST_P(RenderGpuTest, AnUnchangedFrameSpecifiesAndUploadsNothing) {
    MaterialDesc checked;
    checked.color = {0.9f, 0.6f, 0.4f, 1};
    Image tiles(4, 4, {255, 255, 255, 255});
    tiles.SetPixel(0, 0, {0, 0, 0, 255});
    checked.SetTexture(kMainTexture, device_->CreateTexture(tiles));
    MaterialHandle mat = device_->CreateMaterial(checked);
    auto frame = [&] {
        DrawList list = Frame({0, 3, -5}, Quat::Euler(30, 0, 0));
        list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Plane), mat, Mat4());
        for (int i = 0; i < 3; ++i)
            list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Box), mat,
                         Mat4::TRS({float(i) - 1, 0.5f, 0}, Quat::Euler(0, 20.0f * i, 0), {0.5f, 0.5f, 0.5f}));
        list.AddMesh(device_->PrimitiveMesh(PrimitiveType::Sphere), mat, Mat4::TRS({0, 1.2f, 0}, {}, {0.4f, 0.4f, 0.4f}));
        UiQuad q;
        q.rect = {4, 4, 20, 10};
        list.AddQuad(q);
        return device_->Submit(list);
    };
    device_->SetGlCallCounting(true);
    const FrameStats first = frame();
    EXPECT_GT(first.gl.vertexAttribPointer, 0);
    Image before = Capture();
    const FrameStats again = frame();
    EXPECT_EQ(again.drawCalls, first.drawCalls);
    EXPECT_EQ(again.gl.draws, again.drawCalls);
    EXPECT_EQ(again.gl.vertexAttribPointer, 0);
    EXPECT_EQ(again.gl.uniforms, 0);
    EXPECT_EQ(again.gl.bufferUploads, 0);
    EXPECT_LE(again.gl.useProgram, 3);  // the shadow map's, the meshes', the 2D pass's
    Image after = Capture();
    EXPECT_EQ(after.pixels, before.pixels);
    device_->SetGlCallCounting(false);
    EXPECT_EQ(frame().gl.total, 0);
}

// A mesh made after another was destroyed may get its GL names back; it
// draws its own vertices, never the old mesh's.
TEST_P(RenderGpuTest, AMeshAfterADestroyedOneDrawsItself) {
    MaterialDesc flat;
    flat.shading = Shading::Unlit;
    flat.color = {1, 1, 0, 1};
    MaterialHandle mat = device_->CreateMaterial(flat);
    auto draw = [&](MeshHandle mesh) {
        DrawList list = Frame();
        list.hasLight = false;
        list.AddMesh(mesh, mat, Mat4());
        device_->Submit(list);
        return Capture();
    };
    const Color32 yellow{255, 255, 0, 255};
    MeshHandle big = device_->CreateMesh(MakeBox({2, 2, 2}));
    EXPECT_EQ(draw(big).GetPixel(kWidth / 2, kHeight / 2), yellow);
    device_->DestroyMesh(big);
    MeshData small = MakeBox({0.5f, 0.5f, 0.5f});
    for (Vec3& p : small.positions) p += Vec3{1, 0, 0};  // right of the centre
    MeshHandle moved = device_->CreateMesh(small);
    Image img = draw(moved);
    EXPECT_TRUE(Near(img.GetPixel(kWidth / 2, kHeight / 2), ToColor32(kClear)));
    EXPECT_EQ(img.GetPixel(kWidth / 2 + 28, kHeight / 2), yellow);
}

INSTANTIATE_TEST_SUITE_P(Api, RenderGpuTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "GLES30" : "OpenGL33"; });

}  // namespace
}  // namespace engine
