// The render components and assets in a scene: cameras and their point
// conversions, lights, mesh and skinned renderers, materials, textures and
// sprites from asset files, and the render module's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/sprite.h"
#include "support/asset_reads.h"
#include "support/engine_fixture.h"
#include "support/files.h"

namespace engine {
namespace {

// Builds small scenes in the fixture's world, runs frames through the render module on a device
// with no GPU, and checks the figures and draw list the module recorded. Scene tests add objects
// first, call Frames(), and only then read the module, because its results describe the last frame
// run. Asset tests write files into the fixture's directory, load them through Assets, and check
// the objects or the error text. Textures and materials hold their own state and reach the device
// through GpuHandle(), so the device-side checks call it or Apply() after a change. Mesh files are
// read by two routes, and the results are compared bit for bit.
class RenderSceneTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Later numbers rest on this size: the aspect is 540 / 960 = 0.5625, the screen centre is
        // (270, 480), and the draw list is expected to be 540 wide.
        Screen::SetSize(540, 960);
        module_ = RenderModule::Install(eng());
    }

    // The camera gets no tag, so Camera::main() finds it only when no usable tagged camera exists.
    // Tests that want the tag set it on the returned object.
    GameObject* AddCamera(const std::string& name, Vec3 pos, Quat rot = {}) {
        GameObject* g = world().CreateObject(name);
        g->transform()->SetPosition(pos);
        g->transform()->SetRotation(rot);
        g->AddComponent<Camera>();
        return g;
    }
    // The mesh is chosen by name, here a primitive. The bad-mesh test overwrites the same field
    // with a file path and with an unknown name.
    GameObject* AddBox(const std::string& name, Vec3 pos, Material* mat = nullptr) {
        GameObject* g = world().CreateObject(name);
        g->transform()->SetPosition(pos);
        g->AddComponent<MeshFilter>()->mesh = "box";
        g->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
        return g;
    }
    // The path is relative to the fixture's directory, and missing parent folders are made first.
    // A failed ASSERT returns from this helper only, so the calling test is marked failed but
    // carries on.
    void WritePng(const std::string& path, const Image& img) {
        std::filesystem::create_directories((dir_ / path).parent_path());
        std::string error;
        ASSERT_TRUE(SavePng((dir_ / path).string(), img, &error)) << error;
    }

    RenderModule* module_ = nullptr;
};

// With no tag, the first camera made wins; a tag on B overrides that. Disabling the component or
// deactivating the object each take a camera out, so at the end B is disabled, A is inactive, and
// both main() and allCameras() come back empty.
TEST_F(RenderSceneTest, MainCameraPrefersTheTag) {
    GameObject* a = AddCamera("A", {});
    GameObject* b = AddCamera("B", {});
    EXPECT_EQ(Camera::main(), a->GetComponent<Camera>());
    b->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b->GetComponent<Camera>());
    b->GetComponent<Camera>()->enabled = false;
    EXPECT_EQ(Camera::main(), a->GetComponent<Camera>());
    a->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_TRUE(Camera::allCameras().empty());
}

TEST_F(RenderSceneTest, ScreenAndWorldPointsRoundTrip) {
    Camera* cam = AddCamera("Cam", {1, 2, -10}, Quat::Euler(10, 20, 0))->GetComponent<Camera>();
    EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 960.0f);
    // The point straight ahead lands in the middle of the screen.
    Vec3 ahead = cam->transform()->position() + cam->transform()->forward() * 7;
    // In a screen point, x and y are pixels and z is the depth in front of the camera, so a point
    // 7 units straight ahead gives (270, 480, 7).
    Vec3 s = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(s.x, 270, 1e-2f);
    EXPECT_NEAR(s.y, 480, 1e-2f);
    EXPECT_NEAR(s.z, 7, 1e-4f);

    // Two opposite corners and an inner pixel, each at another depth, so an error in scale, offset
    // or depth can't cancel out as it could at the centre.
    for (Vec3 screen : {Vec3{0, 0, 3}, Vec3{540, 960, 50}, Vec3{100, 700, 12}}) {
        Vec3 w = cam->ScreenToWorldPoint(screen);
        Vec3 back = cam->WorldToScreenPoint(w);
        EXPECT_NEAR(back.x, screen.x, 1e-2f);
        EXPECT_NEAR(back.y, screen.y, 1e-2f);
        EXPECT_NEAR(back.z, screen.z, 1e-3f);
        // The ray through the pixel passes through that point.
        Ray r = cam->ScreenPointToRay(screen);
        // The direction is measured from the ray's own origin, so the check holds wherever along
        // the line of sight the ray starts. A dot product above 0.99999 means the two directions
        // are within about 0.26 degrees.
        Vec3 toPoint = (w - r.origin).Normalized();
        EXPECT_GT(Dot(toPoint, r.direction), 0.99999f);
    }
    EXPECT_TRUE(cam->frustum().Contains(ahead));
    EXPECT_FALSE(cam->frustum().Contains(cam->transform()->position() - cam->transform()->forward() * 5));
}

TEST_F(RenderSceneTest, OrthographicRaysAreParallel) {
    Camera* cam = AddCamera("Cam", {0, 0, -10})->GetComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4;
    // Opposite corners of the screen. The camera has no rotation, so both rays must point along
    // world forward, and only their origins may differ.
    Ray a = cam->ScreenPointToRay({0, 0, 0}), b = cam->ScreenPointToRay({540, 960, 0});
    EXPECT_NEAR(Dot(a.direction, Vec3::Forward()), 1, 1e-5f);
    EXPECT_NEAR(Dot(b.direction, Vec3::Forward()), 1, 1e-5f);
    EXPECT_NEAR(b.origin.y - a.origin.y, 8, 1e-3f);  // twice the orthographic size
    // The width follows from the height and the aspect: 8 * 0.5625 = 4.5 world units.
    EXPECT_NEAR(b.origin.x - a.origin.x, 8 * 540.0f / 960.0f, 1e-3f);
}

TEST_F(RenderSceneTest, TheModuleDrawsWhatTheSceneHolds) {
    AddCamera("Cam", {0, 0, -10})->SetTag("MainCamera");
    GameObject* sun = world().CreateObject("Sun");
    sun->transform()->SetRotation(Quat::Euler(50, -30, 0));
    sun->AddComponent<Light>();
    Material shared;
    // All the boxes use one mesh and one material, which is what lets the visible ones be drawn as
    // a single instanced batch.
    for (int i = 0; i < 5; ++i) AddBox("Box" + std::to_string(i), {float(i) - 2, 0, 0}, &shared);
    GameObject* off = AddBox("Hidden", {0, 1, 0}, &shared);
    off->SetActive(false);
    GameObject* masked = AddBox("Masked", {0, -1, 0}, &shared);
    masked->SetLayer(5);
    // Clears bit 5 and leaves the others set, so this camera sees every layer except the masked
    // box's.
    Camera::main()->cullingMask = ~(1 << 5);
    Frames(1);
    const FrameStats& st = module_->lastStats();
    // Five boxes plus the masked one make 6. Camera masks are applied after the list is built, so
    // the masked box counts here but not among the visible draws.
    EXPECT_EQ(st.meshDraws, 6);     // the inactive box is not listed
    EXPECT_EQ(st.visibleDraws, 5);  // the masked one is not seen
    EXPECT_EQ(st.drawCalls, 2);     // one instanced batch and its shadow
    const DrawList& list = module_->lastDrawList();
    ASSERT_EQ(list.cameras.size(), 1u);
    EXPECT_TRUE(list.cameras[0].main);
    EXPECT_TRUE(list.hasLight);
    // The light shines along its object's forward axis, so the direction in the list must match
    // the transform and not some separate setting.
    Vec3 dir = sun->transform()->forward();
    EXPECT_NEAR(list.light.direction.x, dir.x, 1e-6f);
    EXPECT_EQ(list.width, 540);
}

TEST_F(RenderSceneTest, UiHooksAddTheir2dDraws) {
    AddCamera("Cam", {0, 0, -10});
    int calls = 0;
    // Hooks are kept by name, and the hook runs once per frame with that frame's list. The lambda
    // refers to the local counter, so it must be removed before this test returns.
    RenderModule::SetUiHook("test", [&](DrawList& list, RenderDevice&) {
        ++calls;
        UiQuad q;
        q.rect = {0, 0, 10, 10};
        list.AddQuad(q);
    });
    Frames(2);
    // Setting an empty function under the same name removes the hook. The third frame then leaves
    // the count at 2 and shows no quads, which also proves that quads aren't carried over from
    // earlier frames.
    RenderModule::SetUiHook("test", {});
    Frames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(module_->lastStats().uiQuads, 0);
}

TEST_F(RenderSceneTest, OwnMaterialsLeaveTheSharedOneAlone) {
    Material shared;
    shared.color = {1, 0, 0, 1};
    auto* a = AddBox("A", {}, &shared)->GetComponent<MeshRenderer>();
    auto* b = AddBox("B", {}, &shared)->GetComponent<MeshRenderer>();
    // The first call to material() copies the shared material for this renderer, and later calls
    // return the same copy. From then on the renderer draws with the copy, while B still draws
    // with the shared one.
    Material* own = a->material();
    ASSERT_NE(own, &shared);
    EXPECT_EQ(a->material(), own);  // made once
    own->color = {0, 1, 0, 1};
    EXPECT_EQ(shared.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(b->drawnMaterial(), &shared);
    EXPECT_EQ(a->drawnMaterial(), own);

    // The Ref goes empty when its material is destroyed. It has to be taken before the next line,
    // because afterwards the raw pointer dangles and must not be used.
    Ref<Material> ownRef(own);
    a->SetSharedMaterial(&shared);  // drops the copy
    EXPECT_FALSE(ownRef);
    EXPECT_EQ(a->drawnMaterial(), &shared);

    // A renderer with no material draws with the default one, but material() still hands out a
    // copy. Without that, editing one bare renderer would change every other that falls back to
    // the default.
    auto* bare = world().CreateObject("Bare")->AddComponent<MeshRenderer>();
    EXPECT_EQ(bare->drawnMaterial(), Renderer::DefaultMaterial());
    EXPECT_NE(bare->material(), Renderer::DefaultMaterial());
}

TEST_F(RenderSceneTest, MaterialTexturesByPropertyName) {
    Material m;
    Texture2D body(4, 4), other(2, 2);
    // This one name maps to the mainTexture field, while other names go into the textures list.
    // That is why the list is empty once "_Detail" is set to null, although the main texture is
    // still there.
    m.SetTexture("_MainTex", &body);
    m.SetTexture("_Detail", &other);
    EXPECT_EQ(m.mainTexture.get(), &body);
    EXPECT_EQ(m.GetTexture("_MainTex"), &body);
    EXPECT_EQ(m.GetTexture("_Detail"), &other);
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);
    m.SetTexture("_Detail", nullptr);
    EXPECT_TRUE(m.textures.empty());
    // A clone points at the same textures as its source; the pixels aren't duplicated.
    auto copy = m.Clone();
    EXPECT_EQ(copy->GetTexture("_MainTex"), &body);

    // The device material follows, texture included.
    RenderDevice& device = RenderService::Device();
    const MaterialDesc* d = device.GetMaterial(m.GpuHandle());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Texture(kMainTexture), body.GpuHandle());
    m.color = {0, 0, 1, 1};
    // Assigning to the color field alone tells the device nothing. Calling GpuHandle() again is
    // what carries the change over, so the handle is fetched anew before the device's description
    // is read.
    EXPECT_EQ(device.GetMaterial(m.GpuHandle())->color, (Color{0, 0, 1, 1}));
}

TEST_F(RenderSceneTest, TexturePixelsReachTheDeviceOnApply) {
    Texture2D tex(2, 2, false);
    tex.SetPixel(1, 0, {1, 0, 0, 1});
    // The first GpuHandle() creates the device texture from the pixels as they are now, so red
    // arrives without Apply(). Later pixel edits stay on the texture's own side until Apply() is
    // called.
    TextureHandle h = tex.GpuHandle();
    RenderDevice& device = RenderService::Device();
    EXPECT_EQ(device.GetPixels(h)->GetPixel(1, 0), (Color32{255, 0, 0, 255}));
    tex.SetPixel(1, 0, {0, 1, 0, 1});
    EXPECT_EQ(device.GetPixels(h)->GetPixel(1, 0), (Color32{255, 0, 0, 255}));  // not applied yet
    tex.Apply();
    EXPECT_EQ(device.GetPixels(h)->GetPixel(1, 0), (Color32{0, 255, 0, 255}));

    tex.filterMode = FilterMode::Point;
    // Sampler settings take a different route from pixels: the next GpuHandle() passes them on
    // with no Apply(), and the handle obtained earlier stays valid.
    tex.GpuHandle();
    EXPECT_EQ(device.GetTextureInfo(h)->sampler.filter, FilterMode::Point);
    // The array must hold exactly width * height colours. A 2 x 2 texture needs 4, so 3 are
    // refused.
    EXPECT_FALSE(tex.SetPixels(std::vector<Color>(3)));
    EXPECT_TRUE(tex.SetPixels(std::vector<Color>(4, Color{0, 0, 1, 1})));
    EXPECT_EQ(tex.GetPixels32()[3], (Color32{0, 0, 255, 255}));
    // The chain halves the larger side down to 1: 64, 32, 16, 8, 4, 2, 1 makes 7 levels.
    EXPECT_EQ(Texture2D(64, 16, true).mipmapCount(), 7);
}

TEST_F(RenderSceneTest, ReadPixelsComesFromTheActiveRenderTexture) {
    Texture2D src(2, 2, false);
    src.SetPixel(0, 0, {1, 0, 0, 1});
    src.SetPixel(1, 1, {0, 0, 1, 1});
    // With point sampling, each source pixel becomes a 2 x 2 block of the 4 x 4 target, so target
    // pixel (3, 3) takes its colour from source pixel (1, 1).
    src.filterMode = FilterMode::Point;
    src.Apply();
    RenderTexture rt(4, 4);
    ASSERT_TRUE(RenderTexture::Blit(&src, &rt));
    RenderTexture::SetActive(&rt);
    Texture2D out(4, 4);
    // ReadPixels takes no source argument: it reads whichever render texture is active, so
    // SetActive() must come first.
    ASSERT_TRUE(out.ReadPixels({0, 0, 4, 4}, 0, 0));
    EXPECT_EQ(out.GetPixel(0, 0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(out.GetPixel(3, 3), (Color{0, 0, 1, 1}));
    {
        // The active render texture is destroyed at the end of this scope. The active pointer must
        // then become null; it neither dangles nor goes back to the earlier target.
        RenderTexture gone(2, 2);
        RenderTexture::SetActive(&gone);
    }
    EXPECT_EQ(RenderTexture::active(), nullptr);
}

TEST_F(RenderSceneTest, ImageFilesLoadAsTexturesOrSprites) {
    Image img(3, 2, {10, 20, 30, 255});
    img.SetPixel(0, 0, {255, 0, 0, 255});
    WritePng("textures/a.png", img);
    WritePng("textures/b.png", img);
    Texture2D* tex = Assets::Load<Texture2D>("textures/a.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->GetPixel(0, 0), (Color{1, 0, 0, 1}));  // bottom-left stays bottom-left
    // Asking for a Sprite from a plain image file gives one that covers the whole picture: a 3 x 2
    // pixel rect and uv from 0 to 1.
    Sprite* sprite = Assets::Load<Sprite>("textures/b.png");
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->texture);
    EXPECT_EQ(sprite->rect(), (Rect{0, 0, 3, 2}));
    EXPECT_EQ(sprite->uv(), (Rect{0, 0, 1, 1}));

    WriteAsset("textures/broken.png", "not a picture");
    try {
        Assets::Load<Texture2D>("textures/broken.png");
        FAIL() << "a broken file loaded";
    } catch (const LoadError& e) {
        // Calling rfind with position 0 tests for a prefix, so the message must start with the
        // file's path.
        EXPECT_EQ(std::string(e.what()).rfind("textures/broken.png: cannot decode image", 0), 0u) << e.what();
    }
}

// Decoded at first use, a picture is known by its header's size until its
// pixels are read or sent to the device; a file whose fault the header check
// can see is refused at load, one it can't at that first use, each with the
// error an eager load gives.
TEST_F(RenderSceneTest, PicturesDecodedAtFirstUseFailAsAtLoad) {
    Image img(5, 3, {10, 20, 30, 255});
    img.SetPixel(0, 0, {255, 0, 0, 255});
    WritePng("textures/good.png", img);
    Assets::DecodeAtFirstUse(true);
    Texture2D* tex = Assets::Load<Texture2D>("textures/good.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(tex->decodePending());
    EXPECT_EQ(Assets::pictureDecodes(), 0u);
    EXPECT_EQ(tex->width(), 5);
    EXPECT_EQ(tex->height(), 3);
    // Reading a pixel is the first use that needs the picture's contents. Width and height came
    // from the header alone, which is why the decode count was still 0 above.
    EXPECT_EQ(tex->GetPixel(0, 0), (Color{1, 0, 0, 1}));
    EXPECT_EQ(Assets::pictureDecodes(), 1u);
    EXPECT_FALSE(tex->decodePending());

    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(SavePng((dir_ / "whole.png").string(), img, &error)) << error;
    {
        std::ifstream in(dir_ / "whole.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const uint8_t idat[] = {'I', 'D', 'A', 'T'};
    // The pixel data starts right after the four-byte chunk type, and its first two bytes are the
    // zlib header.
    const size_t pixelData = size_t(std::search(png.begin(), png.end(), idat, idat + 4) - png.begin()) + 4;
    ASSERT_LT(pixelData + 2, png.size());
    std::vector<uint8_t> badZlib = png;
    // Two 0xff bytes can't be a zlib header: it must be a multiple of 31, and 65535 leaves a
    // remainder of 1. The chunk layout stays as it was, so the fault shows only when the pixels
    // are decoded.
    badZlib[pixelData] = badZlib[pixelData + 1] = 0xff;
    // The faulty files. Cutting 20 bytes removes the closing 12-byte IEND chunk and 8 bytes before
    // it, a fault visible from the file's structure without decoding.
    struct Case {
        const char* name;
        std::string bytes;
        bool atLoad;  // refused by the header check
    } cases[] = {
        {"not a picture", "not a picture", true},
        {"cut short", std::string(png.begin(), png.end() - 20), true},
        {"bad pixel data", std::string(badZlib.begin(), badZlib.end()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each way of loading gets its own copy of the file, so the second load can't be answered
        // by what the first left behind.
        const std::string eagerPath = std::string("textures/eager_") + c.name + ".png";
        const std::string lazyPath = std::string("textures/lazy_") + c.name + ".png";
        WriteAsset(eagerPath, c.bytes);
        WriteAsset(lazyPath, c.bytes);
        // Runs the use, expects a LoadError that starts with the path, and returns the rest of the
        // message. The path has to go because the eager and lazy files have different names and
        // their messages are compared.
        auto messageOf = [](const std::function<void()>& use, const std::string& path) -> std::string {
            try {
                use();
            } catch (const LoadError& e) {
                const std::string what = e.what();
                EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
                // The EXPECT above doesn't stop the test, so the message may be shorter than the
                // path. The min keeps substr from throwing in that case.
                return what.substr(std::min(what.size(), path.size()));
            }
            ADD_FAILURE() << path << " was not refused";
            return {};
        };
        Assets::DecodeAtFirstUse(false);
        const std::string eager = messageOf([&] { Assets::Load<Texture2D>(eagerPath); }, eagerPath);
        Assets::DecodeAtFirstUse(true);
        Texture2D* lazy = nullptr;
        const std::string deferred = messageOf(
            [&] {
                lazy = Assets::Load<Texture2D>(lazyPath);
                // A file with a visible fault should have thrown on the line above. If it loads
                // after all, returning here lets messageOf report that it was not refused.
                if (c.atLoad) return;
                ASSERT_NE(lazy, nullptr);
                EXPECT_TRUE(lazy->decodePending());
                // Sending the texture to the device forces the decode, and this is where the
                // hidden fault must surface.
                lazy->GpuHandle();
            },
            lazyPath);
        EXPECT_EQ(deferred, eager);
        // When Load throws, the assignment never happens and lazy stays null, so this tells
        // whether the refusal came at load or at first use.
        EXPECT_EQ(lazy == nullptr, c.atLoad);
        // Refused again at the next use: the fault does not pass for a picture.
        if (lazy) {
            EXPECT_THROW(lazy->GetPixel(0, 0), LoadError);
        }
    }
}

TEST_F(RenderSceneTest, MaterialAndSpriteAssetFiles) {
    WritePng("textures/atlas.png", Image(64, 32, {255, 255, 255, 255}));
    WriteAsset("materials/red.json", R"({"class": "Material", "color": [1, 0, 0, 1],
        "mainTexture": "textures/atlas.png", "shading": "Unlit", "blend": "Transparent",
        "textures": [{"name": "_Detail", "texture": "textures/atlas.png"}]})");
    WriteAsset("sprites/icon.json", R"({"class": "Sprite", "texture": "textures/atlas.png",
        "position": [16, 0], "size": [16, 16]})");
    Material* m = Assets::Load<Material>("materials/red.json");
    EXPECT_EQ(m->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(m->shading, Shading::Unlit);
    EXPECT_EQ(m->blend, BlendMode::Transparent);
    Texture2D* atlas = Assets::Load<Texture2D>("textures/atlas.png");
    // Both texture slots and the direct load give the same pointer, so an asset file is loaded
    // once and shared by all who name its path.
    EXPECT_EQ(m->GetTexture("_MainTex"), atlas);
    EXPECT_EQ(m->GetTexture("_Detail"), atlas);
    Sprite* s = Assets::Load<Sprite>("sprites/icon.json");
    // The pixel rect divided by the 64 x 32 atlas: x is 16 / 64 = 0.25, width 16 / 64 = 0.25,
    // height 16 / 32 = 0.5.
    EXPECT_EQ(s->uv(), (Rect{0.25f, 0, 0.25f, 0.5f}));

    WriteAsset("materials/bad.json", R"({"class": "Material", "shading": "Shiny"})");
    try {
        Assets::Load<Material>("materials/bad.json");
        FAIL() << "a bad material loaded";
    } catch (const LoadError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("materials/bad.json"), std::string::npos) << what;
        // The message has to list the accepted values as well as name the file, so that whoever
        // wrote the material can correct it.
        EXPECT_NE(what.find("Lit, Unlit"), std::string::npos) << what;
    }
}

// Materials that opt in share a batch whatever their colours; the others
// stay a batch each, and a renderer's own copy keeps the choice.
TEST_F(RenderSceneTest, MaterialFilesOptInToSharingBatches) {
    WriteAsset("materials/a.json", R"({"class": "Material", "color": [1, 0, 0, 1], "shareBatch": true})");
    WriteAsset("materials/b.json", R"({"class": "Material", "color": [0, 1, 0, 1], "rim": 0.5, "shareBatch": true})");
    WriteAsset("materials/c.json", R"({"class": "Material", "color": [0, 1, 0, 1], "rim": 0.5})");
    AddCamera("Cam", {0, 0, -10})->SetTag("MainCamera");
    // File a is used by the first and last box. File c has b's colour and rim but doesn't opt in,
    // so only the flag can keep it out of the shared batch.
    const char* paths[] = {"materials/a.json", "materials/b.json", "materials/c.json", "materials/a.json"};
    for (int i = 0; i < 4; ++i)
        AddBox("Box" + std::to_string(i), {float(i) * 1.5f - 2, 0, 0}, Assets::Load<Material>(paths[i]));
    // Box1 now draws with its own copy of b's material. The copy must carry the flag, on the asset
    // and on the device alike, or its new colour would cost another draw call.
    Material* own = world().Find("Box1")->GetComponent<MeshRenderer>()->material();
    EXPECT_TRUE(own->shareBatch);
    own->color = {0, 0, 1, 1};
    EXPECT_TRUE(RenderService::Device().GetMaterial(own->GpuHandle())->shareBatch);
    Frames(1);
    EXPECT_EQ(module_->lastStats().drawCalls, 2);  // a, b and a's copy; c
}

TEST_F(RenderSceneTest, SceneFilesSetTheRenderComponents) {
    WriteAsset("materials/m.json", R"({"class": "Material", "color": [0, 1, 0, 1]})");
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Cam", "tag": "MainCamera", "position": [0, 1, -8],
         "components": [{"class": "Camera", "fieldOfView": 50, "clearColor": [1, 1, 1, 1], "depth": 2}]},
        {"name": "Sun", "rotation": [50, 0, 0],
         "components": [{"class": "Light", "intensity": 1.2, "shadows": false}]},
        {"name": "Pot", "components": [{"class": "MeshFilter", "mesh": "cylinder"},
                                       {"class": "MeshRenderer", "sharedMaterial": "materials/m.json",
                                        "castShadows": false}]}]})");
    // The scene is loaded before this call returns, so its objects can be looked up at once
    // without running a frame.
    eng().LoadScenePathNow("scenes/s.json");
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->fieldOfView, 50);
    EXPECT_EQ(cam->depth, 2);
    ASSERT_NE(Light::main(), nullptr);
    EXPECT_FLOAT_EQ(Light::main()->intensity, 1.2f);
    auto* r = world().Find("Pot")->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->drawnMaterial()->color, (Color{0, 1, 0, 1}));
    EXPECT_FALSE(r->castShadows);
    // The mesh name in the file resolves to the engine's shared cylinder, not to a new mesh for
    // each filter.
    EXPECT_EQ(r->drawnMesh(), Mesh::Primitive(PrimitiveType::Cylinder));
    Frames(1);
    EXPECT_EQ(module_->lastStats().drawCalls, 1);  // shadows off: no shadow pass
}

// A mesh file that cannot be drawn is refused as it loads; named once however often it is drawn.
TEST_F(RenderSceneTest, BadMeshesAreReportedOnce) {
    // Two vertices allow only indices 0 and 1, so the 5 in the third place is out of range, and
    // the error names that place.
    WriteAsset("meshes/bad.json", R"({"class": "Mesh", "positions": [[0, 0, 0], [1, 0, 0]], "indices": [0, 1, 5]})");
    AddCamera("Cam", {0, 0, -10});
    GameObject* a = AddBox("A", {});
    a->GetComponent<MeshFilter>()->mesh = "meshes/bad.json";
    GameObject* b = AddBox("B", {});
    b->GetComponent<MeshFilter>()->mesh = "teapot";
    // Capture starts before the first frame, when the meshes are first needed. Three frames
    // follow, so a message repeated on each draw would be counted three times.
    LogCapture log;
    Frames(3);
    int badMesh = 0, teapot = 0;
    for (const auto& line : log.lines()) {
        if (line.text.find("meshes/bad.json: /indices/2: indices[2] = 5 is out of range") != std::string::npos) ++badMesh;
        if (line.text.find("MeshFilter on 'B': 'teapot' is no primitive") != std::string::npos) ++teapot;
    }
    EXPECT_EQ(badMesh, 1);
    EXPECT_EQ(teapot, 1);
    // Neither renderer has a mesh to draw, so both are left out of the list and the frames still
    // run.
    EXPECT_EQ(module_->lastStats().meshDraws, 0);
}

// A quick mesh read must match the general reader's, bit for bit.
using MeshRead = test_support::AssetRead<Mesh>;
// Compares bytes, not values, so 0.0 and -0.0 count as different, which == would miss. The empty
// check comes first because data() of an empty vector may be null, which memcmp must not be given.
template <class V>
bool SameBits(const std::vector<V>& a, const std::vector<V>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(V)) == 0);
}
// Either both reads give a mesh or neither does, and the error text must agree in both cases. With
// no mesh on either side there is nothing further to compare. The ASSERT leaves only this
// function, so the caller moves on to its next file.
void ExpectSameRead(const MeshRead& quick, const MeshRead& general) {
    EXPECT_EQ(quick.error, general.error);
    ASSERT_EQ(quick.asset != nullptr, general.asset != nullptr);
    if (!quick.asset) return;
    EXPECT_EQ(quick.asset->name, general.asset->name);
    EXPECT_TRUE(SameBits(quick.asset->positions, general.asset->positions));
    EXPECT_TRUE(SameBits(quick.asset->normals, general.asset->normals));
    EXPECT_TRUE(SameBits(quick.asset->uvs, general.asset->uvs));
    EXPECT_TRUE(SameBits(quick.asset->indices, general.asset->indices));
    EXPECT_TRUE(SameBits(quick.asset->boneIndices, general.asset->boneIndices));
}

// Mesh files skip the JSON document when they can: the shipped ones, and
// files the quick reader declines or that are faulty, come out as the
// general reader makes them, bit for bit, errors word for word.
TEST_F(RenderSceneTest, MeshFilesReadAsTheGeneralReaderReadsThem) {
    int meshes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CRUSH_SOURCE_DIR "/assets/meshes")) {
        const std::string shipped = "meshes/" + entry.path().filename().string();
        SCOPED_TRACE(shipped);
        ++meshes;
        const std::string text = test_support::ReadAll(entry.path());
        // The shipped file is copied under the same relative path into the test's own asset
        // directory, so Assets reads the same text that the general reader is given.
        WriteAsset(shipped, text);
        MeshRead general = test_support::ReadTheGeneralWay<Mesh>(shipped, text);
        // Shipped files must load. Otherwise two readers failing alike would pass as agreement.
        ASSERT_NE(general.asset, nullptr) << general.error;
        ASSERT_FALSE(general.asset->positions.empty());
        ExpectSameRead(test_support::ReadThroughTheAssets<Mesh>(shipped), general);
    }
    // An empty directory would run the loop zero times and prove nothing.
    EXPECT_GT(meshes, 0);
    // A valid triangle put into many of the cases, so that only the feature named by the case can
    // make a difference.
    const std::string tri = R"("positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]])";
    // No case states its expected result, only that both readers agree. Several sit at a limit:
    // 1e39 is too big for a float but fits a double, 1e400 fits neither, and 4294967296 is 2^32,
    // one more than 32 bits can hold.
    const std::pair<const char*, std::string> cases[] = {
        {"spaced and in another order",
         " {\n\t\"class\" : \"Mesh\" ,\"indices\":[ 0,1 ,2 ], " + tri + ", \"name\": \"a\"}\n"},
        {"numbers of every form", R"({"class": "Mesh", "positions": [[-0, -0.0, 1e-3], [1E+2, 0.1, 3.4028234e38], )"
                                  R"([123456789012345678, -7, 0.30000000000000004], [-0.000123, 123.456789012345, 9.999999999999999]], )"
                                  R"("indices": [0, 1, 2]})"},
        {"empty lists", R"({"class": "Mesh", "positions": [], "indices": []})"},
        {"an escaped name", R"({"class": "Mesh", "name": "a\u0041", )" + tri + "}"},
        {"a name past ASCII", "{\"class\": \"Mesh\", \"name\": \"\xc3\xa9\", " + tri + "}"},
        {"a long whole number",
         R"({"class": "Mesh", "positions": [[1234567890123456789, 0, 0], [1, 0, 0], [0, 1, 0]]})"},
        {"a number past a float", R"({"class": "Mesh", "positions": [[1e39, 0, 0], [1, 0, 0], [0, 1, 0]]})"},
        {"a number past a double", R"({"class": "Mesh", "positions": [[1e400, 0, 0], [1, 0, 0], [0, 1, 0]]})"},
        {"a leading zero", R"({"class": "Mesh", "positions": [[01, 0, 0], [1, 0, 0], [0, 1, 0]]})"},
        {"a fraction as an index", R"({"class": "Mesh", "indices": [0, 1.0, 2], )" + tri + "}"},
        {"an index past 32 bits", R"({"class": "Mesh", "indices": [0, 1, 4294967296], )" + tri + "}"},
        {"an index out of range", R"({"class": "Mesh", "indices": [0, 1, 3], )" + tri + "}"},
        {"two numbers for a position", R"({"class": "Mesh", "positions": [[0, 0], [1, 0, 0], [0, 1, 0]]})"},
        {"an unknown field", R"({"class": "Mesh", "colours": [], )" + tri + "}"},
        {"a key twice", R"({"class": "Mesh", "indices": [5], "indices": [0, 1, 2], )" + tri + "}"},
        {"text after the object", R"({"class": "Mesh", )" + tri + "} x"},
        {"cut short", R"({"class": "Mesh", "positions": [[0, 0, 0], [1, 0)"},
    };
    int n = 0;
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        const std::string path = "meshes/case" + std::to_string(n++) + ".json";
        WriteAsset(path, text);
        // Both reads are given the same path, because error messages name the file and are
        // compared word for word.
        ExpectSameRead(test_support::ReadThroughTheAssets<Mesh>(path), test_support::ReadTheGeneralWay<Mesh>(path, text));
    }
}

TEST_F(RenderSceneTest, SkinnedVerticesFollowTheirBones) {
    // Two parts: the bottom half of a box on bone 0, the top half on bone 1.
    MeshData data = MakeBox();
    data.boneIndices.resize(data.VertexCount());
    for (size_t i = 0; i < data.VertexCount(); ++i) data.boneIndices[i] = data.positions[i].y > 0 ? 1 : 0;
    Mesh mesh(data);
    GameObject* body = world().CreateObject("Body");
    body->transform()->SetPosition({0, 1, 0});
    GameObject* hip = world().CreateObject("Hip");
    // The head is a child of the hip, which stands at the origin, so its local position is also
    // its world position: y = 1.
    GameObject* head = world().CreateObject("Head", hip->transform());
    head->transform()->SetLocalPosition({0, 1, 0});
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    skin->SetMesh(&mesh);
    // The order matters: boneIndices in the mesh are positions in this list, so 0 is the hip and 1
    // is the head.
    skin->bones = {hip->transform(), head->transform()};

    // At bind time the mesh sits where its object is.
    Aabb bind = skin->bounds();
    // The box reaches 0.5 either way from its centre and the body stands at y = 1, so the bounds
    // run from 0.5 to 1.5.
    EXPECT_NEAR(bind.min.y, 0.5f, 1e-5f);
    EXPECT_NEAR(bind.max.y, 1.5f, 1e-5f);

    head->transform()->SetLocalPosition({0, 3, 0});  // the head rises by 2
    std::vector<Mat4> m = skin->SkinMatrices();
    ASSERT_EQ(m.size(), 2u);
    // The matrices take mesh points straight to world space. Bone 0 hasn't moved, so the mesh's
    // origin lands at the body's y = 1. A top vertex on bone 1 lands at 0.5 + 1 + 2 = 3.5, and the
    // bounds must grow to match.
    EXPECT_NEAR(m[0].MultiplyPoint({0, 0, 0}).y, 1, 1e-5f);
    EXPECT_NEAR(m[1].MultiplyPoint({0, 0.5f, 0}).y, 3.5f, 1e-5f);
    EXPECT_NEAR(skin->bounds().max.y, 3.5f, 1e-5f);

    AddCamera("Cam", {0, 1, -10});
    Frames(1);
    EXPECT_EQ(module_->lastStats().meshDraws, 1);
    EXPECT_EQ(module_->lastStats().rejectedDraws, 0);

    skin->bones.pop_back();  // bone 1 missing: refused with a message
    LogCapture log;
    Frames(1);
    EXPECT_TRUE(log.Contains("SkinnedMeshRenderer on 'Body': the mesh uses 2 bones, 1 are given"));
    // The renderer checks its bones before adding a draw, so the faulty mesh never enters the
    // list.
    EXPECT_EQ(module_->lastStats().meshDraws, 0);
}

TEST_F(RenderSceneTest, AssetsOutliveADeviceChange) {
    Texture2D tex(2, 2);
    TextureHandle before = tex.GpuHandle();
    // The device is replaced, so it is fetched again for each check below. The old handle must
    // read as null on the new device, and GpuHandle() must notice the change and create the
    // texture again from the pixels the asset kept.
    RenderService::Start(RenderContext{});  // a new device, still without a GPU
    EXPECT_EQ(RenderService::Device().GetTextureInfo(before), nullptr);
    TextureHandle after = tex.GpuHandle();
    ASSERT_NE(RenderService::Device().GetTextureInfo(after), nullptr);
    EXPECT_EQ(RenderService::Device().GetTextureInfo(after)->width, 2);
}

}  // namespace
}  // namespace engine
