// The game's own scene drawn as the shipped binary draws it: `crush
// --headless --autoplay --seed 7` built by the command-line code (runner,
// headless platform with an offscreen EGL context, every module, the
// built-in player), with rendering started on that context as a
// --screenshot run does for its frame, but for every frame. After 120
// frames into the first level each iteration is one frame played and drawn,
// waiting for the GPU (Mesa's software renderer here).
//
// Arguments: width, height, and the scene scale in per cent (100: the scene
// at the screen's size; below, the web page's two-resolution pass: the 3D
// scene into a smaller picture, the HUD at full size). The counters are per
// frame, averaged over the frames measured (`*_max`: the worst frame): the
// draw calls and the GL calls by kind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/command_line_run.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"
#include "support/shipped_scene.h"
#include "framework/registries.h"

namespace {

void BM_RenderGameFrame(benchmark::State& st) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    Brastel::ResetRegistries();
    char dir[] = "/tmp/crush_bench_prefs_XXXXXX";
    if (!mkdtemp(dir)) {
        st.SkipWithError("no temporary folder for the preferences");
        return;
    }
    Options opt = testing_support::HeadlessAutoplay(dir);
    opt.width = static_cast<int>(st.range(0));
    opt.height = static_cast<int>(st.range(1));
    // Asks the headless platform for its offscreen context; the frame that
    // would write it never comes.
    opt.screenshot = std::string(dir) + "/never.png";
    {
        CommandLineRun run(opt);
        if (run.Build(CRUSH_SOURCE_DIR "/assets") != 0) {
            st.SkipWithError("the game did not start (no EGL context?)");
            std::filesystem::remove_all(dir);
            return;
        }
        engine::Runner& r = run.runner();
        engine::Engine& eng = r.engine();
        engine::RenderDevice* device = nullptr;
        {
            engine::EngineScope scope(eng);
            engine::RenderService::Start(engine::RenderContextOf(r.platform()));
            device = &engine::RenderService::Device();
            engine::Screen::SetSceneScale(static_cast<float>(st.range(2)) / 100.0f);
        }
        if (!device->HasGpu()) {
            st.SkipWithError(("renderer failed: " + device->GpuError()).c_str());
        } else {
            auto* rm = eng.GetModule<engine::RenderModule>();
            rm->SetDrawing(true);
            device->SetGlCallCounting(true);
            for (int i = 0; i < 120; ++i) r.Step();
            device->Finish();
            engine::GlCallStats sum, most;
            double drawCalls = 0, mostDraws = 0, shadow = 0, ui = 0;
            for (auto _ : st) {
                r.Step();
                device->Finish();
                const engine::FrameStats& f = rm->lastStats();
                const engine::GlCallStats& g = f.gl;
                drawCalls += f.drawCalls;
                mostDraws = std::max(mostDraws, double(f.drawCalls));
                shadow += f.shadowDrawCalls;
                ui += f.uiDrawCalls;
                sum.total += g.total;
                sum.vertexAttribPointer += g.vertexAttribPointer;
                sum.useProgram += g.useProgram;
                sum.bindTexture += g.bindTexture;
                sum.uniforms += g.uniforms;
                sum.draws += g.draws;
                sum.bindVertexArray += g.bindVertexArray;
                sum.bufferUploads += g.bufferUploads;
                sum.stateChanges += g.stateChanges;
                most.total = std::max(most.total, g.total);
            }
            const double n = static_cast<double>(st.iterations());
            st.counters["draw_calls"] = drawCalls / n;
            st.counters["draw_calls_max"] = mostDraws;
            st.counters["shadow_calls"] = shadow / n;
            st.counters["ui_calls"] = ui / n;
            st.counters["gl_calls"] = sum.total / n;
            st.counters["gl_calls_max"] = most.total;
            st.counters["attrib_ptr"] = sum.vertexAttribPointer / n;
            st.counters["use_program"] = sum.useProgram / n;
            st.counters["bind_texture"] = sum.bindTexture / n;
            st.counters["uniforms"] = sum.uniforms / n;
            st.counters["bind_vao"] = sum.bindVertexArray / n;
            st.counters["buffer_uploads"] = sum.bufferUploads / n;
            st.counters["state_changes"] = sum.stateChanges / n;
        }
        engine::EngineScope scope(eng);
        engine::RenderService::Shutdown();  // while the GL context is there
    }
    std::filesystem::remove_all(dir);
}

// Draw calls over a long stretch of play: `crush --headless --autoplay
// --seed 7` for 20,000 frames (about six levels, restarts included), every
// frame built and planned by a device without a GPU, which plans the calls a
// GPU frame would issue. One iteration is the whole run; the counters are
// per frame: the mean, the worst, and the share of frames at 60 or more.
void BM_RenderGamePlayDrawCalls(benchmark::State& st) {
    constexpr int kFrames = 20000;
    constexpr int kLimit = 60;
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    double sum = 0, over = 0, worst = 0, shadow = 0, ui = 0, frames = 0;
    for (auto _ : st) {
        // Fresh preferences each time: every run starts at the first level.
        char dir[] = "/tmp/crush_bench_prefs_XXXXXX";
        if (!mkdtemp(dir)) {
            st.SkipWithError("no temporary folder for the preferences");
            break;
        }
        Brastel::ResetRegistries();
        {
            CommandLineRun run(testing_support::HeadlessAutoplay(dir));
            if (run.Build(CRUSH_SOURCE_DIR "/assets") != 0) {
                st.SkipWithError("the game did not start");
                std::filesystem::remove_all(dir);
                break;
            }
            engine::Runner& r = run.runner();
            auto* rm = r.engine().GetModule<engine::RenderModule>();
            rm->SetDrawing(true);
            for (int i = 0; i < kFrames && r.Step(); ++i) {
                const engine::FrameStats& f = rm->lastStats();
                sum += f.drawCalls;
                over += f.drawCalls >= kLimit ? 1 : 0;
                worst = std::max(worst, double(f.drawCalls));
                shadow += f.shadowDrawCalls;
                ui += f.uiDrawCalls;
                ++frames;
            }
        }
        std::filesystem::remove_all(dir);
    }
    if (frames > 0) {
        st.counters["draw_calls"] = sum / frames;
        st.counters["draw_calls_max"] = worst;
        st.counters["share_at_60"] = over / frames;
        st.counters["shadow_calls"] = shadow / frames;
        st.counters["ui_calls"] = ui / frames;
        st.counters["frames"] = frames / double(st.iterations());
    }
}

}  // namespace

// 1080 x 1920: the headless default; 390 x 844: a phone's layout pixels; 1170
// x 2532: the same phone's device pixels with the scene at half size.
BENCHMARK(BM_RenderGameFrame)
    ->Args({1080, 1920, 100})
    ->Args({390, 844, 100})
    ->Args({1170, 2532, 50})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RenderGamePlayDrawCalls)->Iterations(1)->Unit(benchmark::kMillisecond);
