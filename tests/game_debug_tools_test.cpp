// The debug keys for bug reports, in the shipped game: F3's figures overlay
// and F12's picture of the screen come through the headless run's scripted
// input as a player's keys do; F5 reads the scene's files again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <ostream>
#include <string>

#include "app/command_line_run.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"
#include "game/debug_tools.h"
#include "support/files.h"
#include "support/shipped_scene.h"
#include "framework/registries.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir(const std::string& what) {
    fs::path dir = fs::temp_directory_path() / ("crush-" + what + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

bool Drawn(const engine::DrawList& list, const std::string& part) {
    for (const engine::UiText& t : list.texts)
        if (t.text.find(part) != std::string::npos) return true;
    return false;
}

// The shipped headless run with an input script, its 2D pass drawn on the
// CPU (headless draws nothing by itself).
class DebugKeys : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir("debug-keys");
        startedIn_ = fs::current_path();
    }
    void TearDown() override {
        run_.reset();
        fs::current_path(startedIn_);  // the F12 tests work in folders of their own
        fs::remove_all(dir_);
    }

    // Null when the run did not start: a failure, except for an offscreen
    // run where there are no offscreen graphics (CRUSH_NO_GL, no EGL), which
    // the caller skips.
    engine::Runner* Start(const std::string& script, bool offscreen = false) {
        Brastel::ResetRegistries();
        Write(dir_ / "keys.txt", script);
        Options opt = testing_support::HeadlessAutoplay((dir_ / "prefs").string());
        opt.autoplay = false;
        opt.input = (dir_ / "keys.txt").string();
        // Asks the headless platform for an offscreen context; the run's
        // own last-frame picture never comes (it has no last frame).
        if (offscreen) opt.screenshot = (dir_ / "unused.png").string();
        run_ = std::make_unique<CommandLineRun>(opt);
        engine::LogCapture log;
        if (run_->Build(CRUSH_SOURCE_DIR "/assets") != 0) {
            if (!offscreen || !log.Contains("cannot render offscreen")) ADD_FAILURE() << "the run did not start";
            return nullptr;
        }
        render()->SetDrawing(true);
        return &run_->runner();
    }
    engine::RenderModule* render() { return run_->runner().engine().GetModule<engine::RenderModule>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(run_->runner().Step());
    }

    fs::path dir_;
    fs::path startedIn_;
    std::unique_ptr<CommandLineRun> run_;
};

TEST_F(DebugKeys, F3ShowsTheFiguresOverThePlayAndHidesThem) {
    ASSERT_NE(Start("10 key F3\n20 key F3\n"), nullptr);
    engine::Runner& r = run_->runner();
    r.engine().Service<DebugOverlay>().SetAllocationCounter([] { return size_t{0}; });
    Frames(10);
    EXPECT_FALSE(Drawn(render()->lastDrawList(), "draw calls")) << "shown before the key";
    Frames(2);
    ASSERT_TRUE(r.engine().Service<DebugOverlay>().shown());
    const engine::DrawList& list = render()->lastDrawList();
    for (const char* part : {" fps", "game ", " ms  render ", " draw calls  ", " GL calls", " objects  ", " bodies",
                             "allocations/s"})
        EXPECT_TRUE(Drawn(list, part)) << "no \"" << part << "\" on the overlay";
    // The figures are the frame's own: the play's objects and bodies, the
    // draws of the frame before.
    const auto& lines = r.engine().Service<DebugOverlay>().lines();
    EXPECT_EQ(lines[3].rfind(std::to_string(r.engine().world().ObjectCount()) + " objects", 0), 0u) << lines[3];
    EXPECT_EQ(lines[3].find(" 0 bodies"), std::string::npos) << lines[3];
    EXPECT_GT(std::stoi(lines[2]), 0) << lines[2];
    Frames(10);
    EXPECT_FALSE(r.engine().Service<DebugOverlay>().shown());
    EXPECT_FALSE(Drawn(render()->lastDrawList(), "draw calls")) << "still shown after the second press";
}

TEST_F(DebugKeys, WithoutACounterTheOverlaySaysAllocationsAreNotCounted) {
    ASSERT_NE(Start("2 key F3\n"), nullptr);
    engine::Runner& r = run_->runner();
    Frames(4);
    EXPECT_EQ(r.engine().Service<DebugOverlay>().lines()[4], "allocations not counted");
}

TEST_F(DebugKeys, F12WritesNumberedPicturesIntoTheWorkingFolder) {
    if (!Start("10 key F12\n12 key F12\n", true)) GTEST_SKIP() << "no offscreen graphics here";
    engine::Runner& r = run_->runner();
    if (r.platform().Graphics() == engine::GraphicsApi::None) GTEST_SKIP() << r.platform().GraphicsError();
    {
        engine::EngineScope scope(r.engine());
        engine::RenderService::Start(engine::RenderContextOf(r.platform()));
    }
    fs::create_directories(dir_ / "cwd");
    fs::current_path(dir_ / "cwd");
    engine::LogCapture log;
    Frames(16);
    for (const char* name : {"crush-1.png", "crush-2.png"}) {
        const fs::path png = dir_ / "cwd" / name;
        ASSERT_TRUE(fs::exists(png)) << name << " not written";
        std::ifstream in(png, std::ios::binary);
        std::string head(8, '\0');
        in.read(head.data(), 8);
        EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8)) << name;
        EXPECT_TRUE(log.Contains("screenshot written to " + png.string(), engine::LogLevel::Info)) << name;
    }
}

TEST_F(DebugKeys, F12InARunThatDrawsNothingSaysSo) {
    ASSERT_NE(Start("2 key F12\n"), nullptr);
    engine::Runner& r = run_->runner();
    render()->SetDrawing(false);
    fs::current_path(dir_);
    engine::LogCapture log;
    Frames(4);
    EXPECT_TRUE(log.Contains("no screenshot: this run draws no frames", engine::LogLevel::Error));
    EXPECT_FALSE(fs::exists(dir_ / "crush-1.png"));
    EXPECT_FALSE(r.engine().Service<DebugOverlay>().shown());
}

// The keys only look and take pictures: a run that presses them plays the
// same game, to the byte, as one that doesn't.
TEST(DebugKeysPlay, TheOverlayAndScreenshotKeysLeaveThePlayAsItIs) {
    const fs::path dir = TempDir("debug-keys-play");
    Write(dir / "none.txt", "# no keys\n");
    Write(dir / "keys.txt", "100 key F3\n200 key F12\n300 key F3\n400 key F3\n");
    auto play = [&](const std::string& keys) {
        const fs::path out = dir / keys;
        fs::create_directories(out);
        const std::string cmd = std::string("'") + CRUSH_EXE +
                                "' --headless --autoplay --frames 900 --dt 0.0166667 --seed 7 --prefs '" +
                                (out / "prefs").string() + "' --input '" + (dir / (keys + ".txt")).string() +
                                "' --dump '" + (out / "dump.json").string() + "' --analytics '" +
                                (out / "analytics.jsonl").string() + "' > '" + (out / "log.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << out;
        return test_support::ReadAll(out / "dump.json") + test_support::ReadAll(out / "analytics.jsonl");
    };
    auto without = std::async(std::launch::async, play, "none");
    auto with = std::async(std::launch::async, play, "keys");
    const std::string a = without.get(), b = with.get();
    EXPECT_NE(a.find("\"frames\": 900"), std::string::npos) << a;
    EXPECT_EQ(a, b);
    fs::remove_all(dir);
}

// A scene of the shipped game copied into a folder of its own, with a
// template of the same folder, read through the asset search path.
class Reload : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir("reload");
        std::ifstream in(CRUSH_SOURCE_DIR "/assets/scenes/game.json");
        shipped_ = std::string(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(shipped_.empty());
        Edit("First", "Marker");
        Brastel::ResetRegistries();
        eng_ = std::make_unique<engine::Engine>();
        engine::Random::Seed(1);
        engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets");
        engine::Assets::AddSearchRoot(dir_.string());
        eng_->InstallModules();
        eng_->SetSceneList({"edited_scene.json"});
        eng_->LoadSceneNow(0);
    }
    void TearDown() override {
        eng_.reset();
        fs::remove_all(dir_);
    }
    // The scene with one more object named `name`, a copy of the template
    // whose root is named `templateName`.
    void Edit(const std::string& name, const std::string& templateName, const std::string& extra = "") {
        std::string scene = shipped_;
        const size_t at = scene.find("\"objects\"");
        ASSERT_NE(at, std::string::npos);
        const size_t open = scene.find('[', at);
        scene.insert(open + 1, "{\"template\": \"edited_template.json\", \"name\": \"" + name + "\"" + extra + "},");
        Write(dir_ / "edited_scene.json", scene);
        Write(dir_ / "edited_template.json",
              "{\"object\": {\"name\": \"Root\", \"children\": [{\"name\": \"" + templateName + "\"}]}}");
    }
    void PressF5() {
        engine::EngineScope scope(*eng_);
        engine::Input::KeyDown("F5");
        eng_->Frame(1.0f / 60);
        engine::Input::KeyUp("F5");
        eng_->Frame(1.0f / 60);
    }
    engine::GameObject* Named(const std::string& name) {
        engine::EngineScope scope(*eng_);
        return engine::Find(name);
    }

    fs::path dir_;
    std::string shipped_;
    std::unique_ptr<engine::Engine> eng_;
};

TEST_F(Reload, F5ReadsTheEditedSceneAndItsTemplateAgain) {
    eng_->Frame(1.0f / 60);
    ASSERT_NE(Named("First"), nullptr);
    ASSERT_NE(Named("Marker"), nullptr);
    const int64_t loads = eng_->sceneLoads();
    Edit("Second", "EditedMarker");
    engine::LogCapture log;
    PressF5();
    EXPECT_EQ(eng_->sceneLoads(), loads + 1);
    EXPECT_EQ(Named("First"), nullptr);
    EXPECT_NE(Named("Second"), nullptr) << "the scene file was not read again";
    EXPECT_NE(Named("EditedMarker"), nullptr) << "the template came from the cache";
    EXPECT_EQ(Named("Marker"), nullptr);
    EXPECT_TRUE(log.Contains("reloaded edited_scene.json", engine::LogLevel::Info));
    // The game plays on in the new scene.
    for (int i = 0; i < 30; ++i) eng_->Frame(1.0f / 60);
    EXPECT_FALSE(eng_->quitRequested());
}

struct BrokenEdit {
    const char* name;
    std::string scene, templ;  // replacing the files when not empty
    bool sceneGone = false;
    const char* message;       // part of the error reported
};

void PrintTo(const BrokenEdit& edit, std::ostream* os) { *os << edit.name; }

class ReloadBroken : public Reload, public ::testing::WithParamInterface<BrokenEdit> {};

TEST_P(ReloadBroken, KeepsThePlayingSceneAndSaysWhy) {
    const BrokenEdit& c = GetParam();
    for (int i = 0; i < 5; ++i) eng_->Frame(1.0f / 60);
    engine::GameObject* first = Named("First");
    ASSERT_NE(first, nullptr);
    const size_t objects = eng_->world().ObjectCount();
    const int64_t loads = eng_->sceneLoads();
    if (!c.scene.empty()) Write(dir_ / "edited_scene.json", c.scene);
    if (!c.templ.empty()) Write(dir_ / "edited_template.json", c.templ);
    if (c.sceneGone) fs::remove(dir_ / "edited_scene.json");
    engine::LogCapture log;
    PressF5();
    EXPECT_EQ(eng_->sceneLoads(), loads);
    EXPECT_EQ(Named("First"), first) << "the playing scene was replaced";
    EXPECT_NE(Named("Marker"), nullptr);
    EXPECT_EQ(eng_->world().ObjectCount(), objects) << "the checked copy left objects behind";
    EXPECT_TRUE(log.Contains(std::string("the scene was not reloaded: ") + c.message, engine::LogLevel::Error))
        << (log.lines().empty() ? "" : log.lines().back().text);
    // What was cached before still serves the scene: a restart of it builds.
    for (int i = 0; i < 30; ++i) eng_->Frame(1.0f / 60);
    EXPECT_FALSE(eng_->quitRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ReloadBroken,
    ::testing::Values(BrokenEdit{"SceneNotJson", "{\"objects\": [", "", false, "edited_scene.json: line 1"},
                      BrokenEdit{"UnknownClass", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"class\": \"Nope\"}]}]}",
                                 "", false, "edited_scene.json: /objects/0/components/0"},
                      BrokenEdit{"TemplateNotJson", "", "{\"object\": ", false,
                                 "edited_scene.json: /objects/0/template: edited_template.json: line 1"},
                      BrokenEdit{"SceneGone", "", "", true, "edited_scene.json: cannot read the file"}),
    [](const ::testing::TestParamInfo<BrokenEdit>& edit) { return std::string(edit.param.name); });

}  // namespace
