// One frame of a game-sized scene, offscreen at 1080 x 1920: 60 meshes of five
// shapes in four materials over a floor, a shadowing sun, five 2D images and
// three texts. Reports the frame time, the draw calls issued (the goal is
// under 100) and the last frame's GL calls by kind. Runs on an EGL context (Mesa's software renderer here); without
// one the GPU case is skipped and only the CPU side is measured.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"

using namespace engine;

namespace {

// Scene owns an engine with the render module installed and fills its world once; after that,
// Frame(t) turns the items and runs one engine frame. Both benchmarks draw a first frame outside
// the loop, then one frame per iteration, and pass the module's last stats to ReportStats. The
// offscreen case also starts RenderService on the platform's context and waits for the GPU in each
// iteration. It has to start the service after the Scene's engine exists and shut it down before
// the platform goes.
constexpr int kWidth = 1080, kHeight = 1920;

struct Scene {
    Engine eng;
    RenderModule* module = nullptr;
    std::vector<std::unique_ptr<Material>> materials;
    std::unique_ptr<Texture2D> checker;
    std::vector<Transform*> spinning;

    Scene() {
        Screen::SetSize(kWidth, kHeight);
        module = RenderModule::Install(eng);
        World& w = eng.world();

        GameObject* cam = w.CreateObject("Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 9, -11});
        cam->transform()->SetRotation(Quat::Euler(38, 0, 0));
        cam->AddComponent<Camera>()->clearColor = {0.55f, 0.78f, 0.95f, 1};
        GameObject* sun = w.CreateObject("Sun");
        sun->transform()->SetRotation(Quat::Euler(50, -30, 0));
        sun->AddComponent<Light>();

        Image img(64, 64);
        // Squares of 8 texels alternate by the parity of x / 8 + y / 8: (0, 0) gives 0 and is
        // grey, (8, 0) gives 1 and is white, (8, 8) gives 2 and is grey again.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                img.SetPixel(x, y, ((x / 8 + y / 8) % 2) ? Color32{255, 255, 255, 255} : Color32{200, 200, 210, 255});
        checker = std::make_unique<Texture2D>(img);
        const Color colors[] = {{0.95f, 0.3f, 0.3f, 1}, {0.3f, 0.55f, 0.95f, 1}, {1, 0.85f, 0.25f, 1},
                                {0.95f, 0.9f, 0.85f, 1}};
        for (const Color& c : colors) {
            materials.push_back(std::make_unique<Material>());
            materials.back()->color = c;
        }
        // The last material is index 3, which the floor shares with every fourth item, so these
        // are the textured meshes.
        materials.back()->mainTexture = checker.get();

        GameObject* floor = w.CreateObject("Floor");
        floor->transform()->SetLocalScale({2, 1, 2});
        floor->AddComponent<MeshFilter>()->mesh = "plane";
        floor->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[3].get());

        const char* shapes[] = {"box", "sphere", "cylinder", "capsule", "cone"};
        // Since 5 and 4 have no common factor, shape and material pair up in all 20 ways before
        // repeating, so no shape is tied to one material.
        for (int i = 0; i < 59; ++i) {
            GameObject* g = w.CreateObject("Item" + std::to_string(i));
            // Rows of eight, 1.6 apart: item 58 is column 2 of row 7, at x = 3.2 - 5.6 = -2.4 and
            // z = 11.2 - 5 = 6.2.
            g->transform()->SetPosition({float(i % 8) * 1.6f - 5.6f, 0.5f, float(i / 8) * 1.6f - 5});
            g->transform()->SetLocalScale({0.7f, 0.7f, 0.7f});
            g->AddComponent<MeshFilter>()->mesh = shapes[i % 5];
            g->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[size_t(i % 4)].get());
            spinning.push_back(g->transform());
        }

        // The hook is registered statically under a name, not in this Scene, so it captures
        // nothing from it and the destructor has to replace it with an empty one.
        RenderModule::SetUiHook("bench", [](DrawList& list, RenderDevice&) {
            UiQuad bar;
            bar.rect = {140, 1720, 800, 60};
            bar.color = {0, 0, 0, 0.35f};
            list.AddQuad(bar);
            // The copy keeps the bar's rectangle, and the fill amount covers 0.6 of it: 480 of the
            // 800 pixels.
            UiQuad fill = bar;
            fill.color = {0.3f, 0.9f, 0.4f, 1};
            fill.fill = UiFill::Horizontal;
            fill.fillAmount = 0.6f;
            list.AddQuad(fill);
            UiQuad lives;
            lives.rect = {880, 1500, 140, 140};
            lives.color = {1, 0.4f, 0.4f, 1};
            lives.fill = UiFill::Radial360;
            lives.fillAmount = 0.66f;
            list.AddQuad(lives);
            for (int i = 0; i < 2; ++i) {
                UiQuad icon;
                icon.rect = {60.0f + i * 160, 1500, 120, 120};
                list.AddQuad(icon);
            }
            const char* texts[] = {"Level 3", "12", "LEVEL 3\nCOMPLETE"};
            for (int i = 0; i < 3; ++i) {
                UiText t;
                t.text = texts[i];
                t.rect = {0, 1100.0f + i * 150, float(kWidth), 140};
                t.style.sizePx = i == 2 ? 96 : 56;
                t.style.hAlign = HAlign::Center;
                t.style.vAlign = VAlign::Middle;
                list.AddText(t);
            }
        });
    }
    ~Scene() { RenderModule::SetUiHook("bench", {}); }

    void Frame(float t) {
        // Each item is turned 7 further than the one before it, and the angle grows with t: at t =
        // 0.5 item 3 is at 20 + 21 = 41. The items' transforms therefore change from frame to
        // frame.
        for (size_t i = 0; i < spinning.size(); ++i) spinning[i]->SetRotation(Quat::Euler(0, t * 40 + float(i) * 7, 0));
        eng.Frame(1.0f / 60.0f);
    }
};

void ReportStats(benchmark::State& state, const FrameStats& st) {
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["shadow_calls"] = st.shadowDrawCalls;
    state.counters["ui_calls"] = st.uiDrawCalls;
    state.counters["meshes"] = st.meshDraws;
    state.counters["triangles"] = st.triangles;
    // For a frame that was not drawn, the GL counters are left out rather than reported as zeros.
    if (st.drawn) {
        state.counters["gl_calls"] = st.gl.total;
        state.counters["attrib_ptr"] = st.gl.vertexAttribPointer;
        state.counters["use_program"] = st.gl.useProgram;
        state.counters["bind_texture"] = st.gl.bindTexture;
        state.counters["uniforms"] = st.gl.uniforms;
        state.counters["bind_vao"] = st.gl.bindVertexArray;
        state.counters["buffer_uploads"] = st.gl.bufferUploads;
        state.counters["state_changes"] = st.gl.stateChanges;
    }
}

void BM_RenderFrameOffscreen(benchmark::State& state) {
    PlatformConfig config;
    config.width = kWidth;
    config.height = kHeight;
    // Lives outside the inner block so that the context outlasts the Scene.
    auto platform = CreateHeadlessPlatform(config);
    if (platform->Graphics() == GraphicsApi::None) {
        state.SkipWithError(("no EGL context: " + platform->GraphicsError()).c_str());
        return;
    }
    {
        Scene scene;  // its engine holds the device started here
        RenderService::Start(RenderContextOf(*platform));
        // A context alone is not enough: starting the renderer on it can still fail, and this path
        // also shuts the service down before returning.
        if (!RenderService::Device().HasGpu()) {
            state.SkipWithError(("renderer failed: " + RenderService::Device().GpuError()).c_str());
            RenderService::Shutdown();
            return;
        }
        RenderService::Device().SetGlCallCounting(true);
        float t = 0;
        scene.Frame(t);  // first uploads out of the measurement
        RenderService::Device().Finish();
        for (auto _ : state) {
            scene.Frame(t += 1.0f / 60);
            // Without this wait the loop could time the submission of commands and not their
            // rendering.
            RenderService::Device().Finish();
        }
        ReportStats(state, scene.module->lastStats());
        RenderService::Shutdown();  // while the GL context is there
    }
}
BENCHMARK(BM_RenderFrameOffscreen)->Unit(benchmark::kMillisecond);

// The same frame without a GPU: collecting, culling, batching and the 2D
// geometry, which every platform pays before the GPU starts.
void BM_RenderFrameCpuSide(benchmark::State& state) {
    Scene scene;  // a new engine: a device without a GPU
    float t = 0;
    scene.Frame(t);
    for (auto _ : state) scene.Frame(t += 1.0f / 60);
    ReportStats(state, scene.module->lastStats());
}
BENCHMARK(BM_RenderFrameCpuSide)->Unit(benchmark::kMicrosecond);

}  // namespace
