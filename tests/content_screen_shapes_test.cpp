// The shipped scenes on the screen shapes players have: she and the next two
// plates (or the cylinder stack) stay whole in the fitted camera's view, every text of the
// HUD and the finish screen stays inside the screen, and turning the screen
// mid-run (through the platform, as a phone does) fits the camera again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/host/runner.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/ui/rect_transform.h"
#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "framework/registries.h"
#include "framework/ui/camera_fit.h"
#include "framework/ui/ui_manager.h"
#include "game/cilinders.h"
#include "game/plates.h"
#include "support/device_platform.h"
#include "support/shipped_scene.h"

namespace {

using engine::GameObject;
using engine::Vec3;


struct Shape {
    int width, height;
};

std::string ShapeName(const Shape& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Landscape, a phone on its side, a tall phone (in device and in layout
// pixels), a square window, and the shape the scene is laid out for.
const Shape kShapes[] = {{1920, 1080}, {2532, 1170}, {1170, 2532}, {390, 844}, {1000, 1000}, {1080, 1920}};

class ScreenShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        eng_ = testing_support::StartShippedScene("scenes/game.json", GetParam().width, GetParam().height);
    }
    void TearDown() override {
        eng_.reset();
        Brastel::ResetRegistries();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng_->Frame(1.0f / 60.0f);
    }
    GameObject* Named(const std::string& name) {
        for (GameObject* g : eng_->world().objects())
            if (g->IsAlive() && g->name() == name) return g;
        return nullptr;
    }

    std::unique_ptr<engine::Engine> eng_;
};

// Every point the renderers under `root` draw, or their boxes' corners: the
// skinned body is skinned vertex by vertex (its renderer's box is the whole
// mesh around every bone, far larger than what is seen).
std::vector<Vec3> DrawnPoints(GameObject& root) {
    std::vector<Vec3> out;
    std::vector<GameObject*> todo{&root};
    while (!todo.empty()) {
        GameObject* g = todo.back();
        todo.pop_back();
        if (!g->activeInHierarchy()) continue;
        for (engine::Transform* c : g->transform()->children()) todo.push_back(c->gameObject());
        if (auto* s = g->GetComponent<engine::SkinnedMeshRenderer>(); s && s->ShouldDraw()) {
            engine::Mesh* m = s->drawnMesh();
            if (!m) continue;
            std::vector<engine::Mat4> skin = s->SkinMatrices();
            for (size_t i = 0; i < m->positions.size(); ++i) {
                int bone = i < m->boneIndices.size() ? m->boneIndices[i] : 0;
                out.push_back(skin.empty() ? g->transform()->LocalToWorld().MultiplyPoint(m->positions[i])
                                           : skin[size_t(bone)].MultiplyPoint(m->positions[i]));
            }
        } else if (auto* r = g->GetComponent<engine::MeshRenderer>(); r && r->ShouldDraw()) {
            engine::Aabb b = r->bounds();
            for (int k = 0; k < 8; ++k)
                out.push_back({k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z});
        }
    }
    return out;
}

// Where the points fall outside the camera's view (viewport 0..1), if anywhere.
std::string OutsideView(const engine::Camera& cam, const std::vector<Vec3>& points) {
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    bool behind = false;
    for (Vec3 p : points) {
        Vec3 v = cam.WorldToViewportPoint(p);
        behind |= v.z < cam.nearClip;
        lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
        lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
    }
    if (!behind && lo[0] >= 0 && hi[0] <= 1 && lo[1] >= 0 && hi[1] <= 1) return "";
    return "spans x " + std::to_string(lo[0]) + ".." + std::to_string(hi[0]) + ", y " + std::to_string(lo[1]) + ".." +
           std::to_string(hi[1]) + (behind ? ", partly behind the camera" : "");
}

// From the moment the screenshots show through the time the belt takes to
// bring the next plate to her, so every plate takes each place once.
TEST_P(ScreenShapes, SheAndTheNextTwoPlatesAreWhole) {
    Frames(240);
    for (int frame = 240; frame <= 360; frame += 30, Frames(30)) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const engine::Camera* cam = engine::Camera::main();
        ASSERT_NE(cam, nullptr);
        GameObject* girl = Named("RedGirl");
        ASSERT_NE(girl, nullptr);
        std::vector<Vec3> her = DrawnPoints(*girl);
        ASSERT_FALSE(her.empty());
        EXPECT_EQ(OutsideView(*cam, her), "") << "she is cut off";

        // The plates still coming towards her, nearest first.
        auto* plates = Brastel::Bootstrap::GetSystem<Plates>();
        ASSERT_NE(plates, nullptr);
        std::vector<GameObject*> coming;
        const float herZ = girl->transform()->position().z;
        for (auto& p : plates->PlatesObjects)
            if (p && p->transform()->position().z < herZ) coming.push_back(p.get());
        std::sort(coming.begin(), coming.end(), [](GameObject* a, GameObject* b) {
            return a->transform()->position().z > b->transform()->position().z;
        });
        ASSERT_GE(coming.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            std::vector<Vec3> plate = DrawnPoints(*coming[size_t(i)]);
            ASSERT_FALSE(plate.empty());
            EXPECT_EQ(OutsideView(*cam, plate), "") << "plate " << i + 1 << " ahead of her is cut off";
        }
    }
}

// Every text drawn this frame, laid out as the renderer lays it out (fitted,
// wrapped), its outline and shadow included, against the screen; and the
// size it came out at against the smallest that reads on a phone.
std::string TextsOffScreen(engine::Engine& eng) {
    auto* render = eng.GetModule<engine::RenderModule>();
    if (!render) return "no render module";
    const engine::DrawList& list = render->lastDrawList();
    engine::RenderDevice& device = engine::RenderService::Device();
    const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    // An em of 1/45 of the screen's shorter side: 26 pixels on a phone of
    // 1170 (at three device pixels to a layout pixel, about 9 points).
    const float readable = std::min(w, h) / 45.0f;
    std::string out;
    for (const engine::UiText& t : list.texts) {
        engine::TextLayout layout = device.LayoutText(t.font, t.text, t.style, t.rect);
        if (layout.glyphs.empty()) continue;
        const engine::Rect b = layout.bounds;
        const float grow = t.growPx + 1;  // the outline, and the edge's antialiasing
        if (b.x - grow < 0 || b.y - grow < 0 || b.xMax() + grow > w || b.yMax() + grow > h)
            out += "\"" + t.text + "\" spills: " + std::to_string(b.x) + "," + std::to_string(b.y) + " size " +
                   std::to_string(b.width) + "x" + std::to_string(b.height) + "\n";
        if (layout.sizePx < readable)
            out += "\"" + t.text + "\" too small: " + std::to_string(layout.sizePx) + " px\n";
    }
    return out;
}

TEST_P(ScreenShapes, EveryTextOfTheHudAndTheFinishScreenIsInsideTheScreen) {
    Frames(3);
    EXPECT_EQ(TextsOffScreen(*eng_), "") << "playing";
    engine::Input::KeyDown("Space");
    Frames(2);
    ASSERT_TRUE(Named("PausedText") && Named("PausedText")->activeInHierarchy());
    EXPECT_EQ(TextsOffScreen(*eng_), "") << "paused";
    engine::Input::KeyUp("Space");
    engine::Input::KeyDown("Space");
    Frames(1);
    engine::Input::KeyUp("Space");

    // Holding through the conveyor meets the spikes: the loss, with its hint.
    engine::Input::PointerDown({float(GetParam().width) / 2, float(GetParam().height) / 3});
    for (int i = 0; i < 1500 && Brastel::Bootstrap::GetCurrentGamestate() != Brastel::EGamestate::Finish; ++i)
        Frames(1);
    ASSERT_EQ(Brastel::Bootstrap::GetCurrentGamestate(), Brastel::EGamestate::Finish);
    engine::Input::PointerUp({0, 0});
    Frames(2);
    ASSERT_TRUE(Named("FailHint") && Named("FailHint")->activeInHierarchy());
    EXPECT_EQ(TextsOffScreen(*eng_), "") << "lost";
}

// A ticked kind stays recognisable: its tick covers only a corner of the
// picture.
TEST_P(ScreenShapes, AChecklistTickLeavesThePictureInSight) {
    Frames(3);
    GameObject* list = Named("ConveyorListGUI");
    ASSERT_NE(list, nullptr);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        engine::Transform* slot = list->transform()->GetChild(k);
        ASSERT_NE(slot, nullptr);
        engine::Transform* tick = slot->GetChild(1) ? slot->GetChild(1)->GetChild(0) : nullptr;
        ASSERT_NE(tick, nullptr);
        auto* slotRect = slot->gameObject()->GetComponent<engine::ui::RectTransform>();
        auto* tickRect = tick->gameObject()->GetComponent<engine::ui::RectTransform>();
        ASSERT_TRUE(slotRect && tickRect);
        const engine::Rect a = slotRect->ScreenRect(), b = tickRect->ScreenRect();
        const float w = std::max(0.0f, std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x));
        const float h = std::max(0.0f, std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y));
        EXPECT_GT(a.width * a.height, 0);
        EXPECT_LT(w * h, 0.25f * a.width * a.height);
    }
}

// A win at a level with a long number: the finish screen's widest title.
TEST_P(ScreenShapes, TheWinScreenIsInsideTheScreen) {
    Frames(3);
    // The shared records as the hub hands them out: the player's, the
    // configuration, then this run's.
    auto& items = Brastel::Bootstrap::registry().itemsToInject;
    ASSERT_GE(items.size(), 3u);
    static_cast<Brastel::PlayerData*>(items[items.size() - 3].ptr)->Level = 998;
    static_cast<Brastel::GameData*>(items.back().ptr)->Fail = false;
    Brastel::Bootstrap::ChangeGameState(Brastel::EGamestate::Finish);
    Frames(2);
    GameObject* title = Named("LevelCompleteText");
    ASSERT_TRUE(title && title->activeInHierarchy());
    EXPECT_EQ(TextsOffScreen(*eng_), "") << "won";
}

// The cylinder variant moves the hint to the top and words it longer.
TEST_P(ScreenShapes, TheCylinderVariantsHudIsInsideTheScreen) {
    eng_->SetSceneList({"scenes/cylinders.json"});
    eng_->LoadSceneNow(0);
    Frames(3);
    ASSERT_TRUE(Named("HintText") && Named("HintText")->activeInHierarchy());
    EXPECT_EQ(TextsOffScreen(*eng_), "");
}

// In the cylinder variant she, standing and seated, and the whole stack stay
// in view: the camera looks down on the stack's top from the side the
// stripes turn in from, so the one coming to her seat shows before it comes.
TEST_P(ScreenShapes, TheCylinderVariantShowsHerAndTheWholeStack) {
    eng_->SetSceneList({"scenes/cylinders.json"});
    eng_->LoadSceneNow(0);
    Frames(3);
    for (bool seated : {false, true}) {
        SCOPED_TRACE(seated ? "seated" : "standing");
        if (seated) {
            engine::Input::PointerDown({float(GetParam().width) / 2, float(GetParam().height) / 3});
            Frames(40);
        }
        const engine::Camera* cam = engine::Camera::main();
        ASSERT_NE(cam, nullptr);
        GameObject* girl = Named("RedGirl");
        ASSERT_NE(girl, nullptr);
        std::vector<Vec3> her = DrawnPoints(*girl);
        ASSERT_FALSE(her.empty());
        EXPECT_EQ(OutsideView(*cam, her), "") << "she is cut off";
        auto* stack = Brastel::Bootstrap::GetSystem<Cilinders>();
        ASSERT_FALSE(stack->AllCilinders.empty());
        std::vector<Vec3> cylinders;
        for (auto& c : stack->AllCilinders) {
            std::vector<Vec3> one = DrawnPoints(*c);
            cylinders.insert(cylinders.end(), one.begin(), one.end());
        }
        EXPECT_EQ(OutsideView(*cam, cylinders), "") << "the stack is cut off";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& p) { return ShapeName(p.param); });

// The platform reports the new size in its input snapshot; the frame that
// follows draws with the camera fitted to it.
TEST(ScreenRotation, TurningThePhoneMidRunFitsTheCameraAgain) {
    const testing_support::FreshRegistries fresh;
    engine::RunConfig config;
    config.assetRoot = CRUSH_SOURCE_DIR "/assets";
    config.frameTime = 1.0f / 60.0f;
    testing_support::DevicePlatform* device = nullptr;
    engine::LogCapture log;
    {
        engine::Runner runner(config);
        ASSERT_EQ(runner.Start([&] {
            auto p = std::make_unique<testing_support::DevicePlatform>(1170, 2532);
            device = p.get();
            return p;
        }),
                  0);
        runner.engine().SetSceneList({"scenes/game.json"});
        runner.engine().LoadSceneNow(0);
        const float base = 60, target = 1080.0f / 1920.0f;
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(runner.Step());
        EXPECT_NEAR(engine::Camera::main()->fieldOfView, Brastel::CameraFit::FieldOfView(base, target, 1170.0f / 2532.0f),
                    1e-3f);
        device->Resize(2532, 1170);
        ASSERT_TRUE(runner.Step());
        EXPECT_EQ(engine::Screen::width(), 2532);
        EXPECT_NEAR(engine::Camera::main()->fieldOfView, Brastel::CameraFit::FieldOfView(base, target, 0.75f), 1e-3f)
            << "landscape is fitted as 3:4";
        EXPECT_TRUE(log.Contains("Current screen size is 2532x1170. Aspect ratio is 2.1641026"));
        device->Resize(1170, 2532);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(runner.Step());
        EXPECT_NEAR(engine::Camera::main()->fieldOfView, Brastel::CameraFit::FieldOfView(base, target, 1170.0f / 2532.0f),
                    1e-3f)
            << "and back";
    }
}

}  // namespace
