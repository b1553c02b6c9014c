/*
 * Checks that cameras keep the horizontal view of a target resolution when the screen has another
 * shape. The first suite calls the CameraFit formulas directly; the others load a small JSON scene
 * with a CameraInstaller, then read the cameras, the stored base values and the captured log. The
 * screen size is global, so tests set it before Load, or change it later and run Resize or some
 * frames. Two results recur for a base of 60 degrees and size 5: 70.3 and 6.09375 on 1080x2340,
 * 46.8 and 3.75 on 3:4.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/render/camera.h"
#include "framework/ui/camera_fit.h"
#include "framework/ui/camera_installer.h"
#include "support/engine_fixture.h"
#include "support/case_names.h"

using namespace engine;
using Brastel::CameraInstaller;
namespace CameraFit = Brastel::CameraFit;

namespace {

struct FitCase {
    int width, height;
    float fov;    // from a base of 60 degrees, target 1080 x 1920
    float ortho;  // from a base size of 5
};

class CameraFitValues : public ::testing::TestWithParam<FitCase> {};

TEST_P(CameraFitValues, KeepTheTargetsHorizontalView) {
    const FitCase& c = GetParam();
    float screen = static_cast<float>(c.width) / static_cast<float>(c.height);
    // The expected angles are rounded to one decimal, hence the wide tolerance; the sizes are
    // exact.
    EXPECT_NEAR(CameraFit::FieldOfView(60, 1080.0f / 1920.0f, screen), c.fov, 0.05f);
    EXPECT_NEAR(CameraFit::OrthographicSize(5, 1080.0f / 1920.0f, screen), c.ortho, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraFitValues,
                         ::testing::Values(FitCase{1080, 1920, 60.0f, 5.0f},     // the target itself
                                           FitCase{1080, 2340, 70.3f, 6.09375f},  // taller: more above and below
                                           FitCase{1536, 2048, 46.8f, 3.75f}),
                         testing_support::NameBy([](const FitCase& c) {
                             return std::to_string(c.width) + "x" + std::to_string(c.height);
                         }));   // wider: less

class CameraInstallerTest : public testing_support::EngineTest {
protected:
    // The screen size outlives a test, so the old one is kept for TearDown to put back. Tests
    // start on 1080x2340, which is taller than the target, so a fit visibly changes the values.
    void SetUp() override {
        EngineTest::SetUp();
        oldW_ = Screen::width();
        oldH_ = Screen::height();
        Screen::SetSize(1080, 2340);
    }
    void TearDown() override {
        Screen::SetSize(oldW_, oldH_);
        EngineTest::TearDown();
    }
    // Cameras "Wide" (perspective, 60), "Flat" (orthographic, 5) and "Off"
    // (perspective, 60, on an inactive object), and an installer with `fields`.
    void Load(const std::string& fields) {
        // The text is spliced in right after the installer's class member, so `fields` must be
        // empty or begin with a comma.
        WriteAsset("scene.json", R"({"objects":[
            {"name":"Wide","components":[{"class":"Camera","fieldOfView":60}]},
            {"name":"Flat","components":[{"class":"Camera","orthographic":true,"orthographicSize":5}]},
            {"name":"Off","active":false,"components":[{"class":"Camera","fieldOfView":60}]},
            {"name":"Installer","components":[{"class":"CameraInstaller")" +
                                   fields + "}]}]}");
        SceneLoader::LoadScene(world(), "scene.json");
    }
    // Walks all objects, so "Off" is found although its object is inactive. Callers dereference
    // the result directly, so a misspelt name crashes the test instead of failing an expectation.
    Camera* Cam(const std::string& name) {
        for (GameObject* g : world().objects())
            if (g->name() == name) return g->GetComponent<Camera>();
        return nullptr;
    }
    CameraInstaller* Installer() { return world().Find("Installer")->GetComponent<CameraInstaller>(); }
    LogCapture log;

private:
    int oldW_ = 0, oldH_ = 0;
};

TEST_F(CameraInstallerTest, StartFitsTheListedCamerasAndReportsTheScreen) {
    Load(R"(,"scaleFOV":true,"cameras":[{"object":"Wide"},{"object":"Flat"}])");
    EXPECT_NEAR(Cam("Wide")->fieldOfView, 70.3f, 0.05f);
    EXPECT_NEAR(Cam("Flat")->orthographicSize, 6.09375f, 1e-4f);
    // An exact comparison, because a camera that is not listed must not be written at all.
    EXPECT_EQ(Cam("Off")->fieldOfView, 60.0f);
    EXPECT_TRUE(log.Contains("Current screen size is 1080x2340. Aspect ratio is 0.46153846"));
}

TEST_F(CameraInstallerTest, AllCamerasMeansEveryCameraOnAnActiveObject) {
    Load(R"(,"scaleFOV":true,"allCameras":true,"cameras":[{"object":"Flat"}])");
    EXPECT_NEAR(Cam("Wide")->fieldOfView, 70.3f, 0.05f);
    EXPECT_NEAR(Cam("Flat")->orthographicSize, 6.09375f, 1e-4f);
    EXPECT_EQ(Cam("Off")->fieldOfView, 60.0f);
    // "Flat" is also in the explicit list here, yet it counts once: two entries, "Wide" and
    // "Flat", with "Off" left out.
    EXPECT_EQ(Installer()->fovDictionary().size(), 2u);
}

TEST_F(CameraInstallerTest, ExactTargetRatioKeepsTheBaseValues) {
    // 540 / 960 is 0.5625 like 1080 / 1920, so only the ratio matters and not the pixel count. The
    // size is set before Load because loading already fits the cameras.
    Screen::SetSize(540, 960);
    Load(R"(,"scaleFOV":true,"allCameras":true)");
    EXPECT_NEAR(Cam("Wide")->fieldOfView, 60.0f, 1e-4f);
    EXPECT_NEAR(Cam("Flat")->orthographicSize, 5.0f, 1e-5f);
}

TEST_F(CameraInstallerTest, ResizeStartsFromTheBaseEveryTime) {
    Load(R"(,"scaleFOV":true,"allCameras":true)");
    float once = Cam("Wide")->fieldOfView;
    Installer()->Resize();
    // Fitting from the current value instead of the base would compound: 70.3 degrees would become
    // about 81.2 on the same screen.
    EXPECT_EQ(Cam("Wide")->fieldOfView, once);
    Screen::SetSize(1536, 2048);
    Installer()->Resize();
    EXPECT_NEAR(Cam("Wide")->fieldOfView, 46.8f, 0.05f);
    EXPECT_NEAR(Cam("Flat")->orthographicSize, 3.75f, 1e-4f);
}

// Screens wider than 3:4 are fitted as 3:4: the formula's own answer would
// zoom in without limit (20.7 degrees at 16:9) and cut the play column off.
TEST_F(CameraInstallerTest, ScreensWiderThanThreeToFourAreFittedAsThreeToFour) {
    struct Case {
        int width, height;
        const char* fields;
        float fov;
    };
    // Comes to about 46.8 degrees, the same as the exact 3:4 screen in the table.
    const float asThreeToFour = CameraFit::FieldOfView(60, 0.5625f, 0.75f);
    // In the last row the target ratio, 1600 / 1200 = 1.333, is itself wider than 3:4. The
    // expected 60 means the screen is fitted at the target's ratio; holding it to 0.75 would give
    // about 91.5 degrees.
    for (const Case& c : {Case{1080, 2340, "", 70.3f},             // taller: the formula as it is
                          Case{1536, 2048, "", 46.8f},             // exactly 3:4: still the formula
                          Case{1000, 1000, "", asThreeToFour},     // square
                          Case{1920, 1080, "", asThreeToFour},     // landscape
                          Case{2532, 1170, "", asThreeToFour},     // a phone on its side
                          Case{1920, 1080, R"(,"widestFittedAspect":0)", 20.7f},  // no limit: the formula
                          Case{1920, 1080, R"(,"widestFittedAspect":1)",          // a limit of 1:1
                               CameraFit::FieldOfView(60, 0.5625f, 1.0f)},
                          Case{1920, 1080, R"(,"targetResolution":[1600,1200])",  // a scene laid out wider
                               60.0f}}) {
        Screen::SetSize(c.width, c.height);
        Load(std::string(R"(,"scaleFOV":true,"allCameras":true)") + c.fields);
        EXPECT_NEAR(Cam("Wide")->fieldOfView, c.fov, 0.05f) << c.width << "x" << c.height << c.fields;
        // The log still gives the real screen.
        EXPECT_TRUE(log.Contains("Current screen size is " + std::to_string(c.width) + "x" + std::to_string(c.height)));
        // Each round loads the same object names, so the old scene has to go before Cam("Wide")
        // can find the new camera.
        world().DestroyEverything();
    }
}

// A window resized or a phone turned mid-run: the next frame fits again from
// the base values, once per change.
TEST_F(CameraInstallerTest, EveryScreenSizeChangeFitsTheCamerasAgain) {
    Load(R"(,"scaleFOV":true,"allCameras":true)");
    Frames(2);
    EXPECT_NEAR(Cam("Wide")->fieldOfView, 70.3f, 0.05f);
    // Counts the log lines that begin with the screen report. One is written per fit, which makes
    // this the number of fits so far.
    auto fits = [&] {
        int n = 0;
        for (auto& l : log.lines())
            if (l.text.rfind("Current screen size is", 0) == 0) ++n;
        return n;
    };
    // Loading made the one fit; the two frames at an unchanged size added none.
    EXPECT_EQ(fits(), 1);
    Screen::SetSize(2340, 1080);
    Frames(1);
    EXPECT_NEAR(Cam("Wide")->fieldOfView, CameraFit::FieldOfView(60, 0.5625f, 0.75f), 1e-4f);
    // The logged ratio is the real 2340 / 1080, although the cameras were fitted at 0.75.
    EXPECT_TRUE(log.Contains("Current screen size is 2340x1080. Aspect ratio is 2.1666667"));
    Frames(3);
    EXPECT_EQ(fits(), 2) << "fitted once per change";
    Screen::SetSize(1536, 2048);
    Frames(1);
    EXPECT_NEAR(Cam("Wide")->fieldOfView, 46.8f, 0.05f);
    EXPECT_NEAR(Cam("Flat")->orthographicSize, 3.75f, 1e-4f);
    Screen::SetSize(1080, 2340);
    Frames(1);
    EXPECT_NEAR(Cam("Wide")->fieldOfView, 70.3f, 0.05f) << "back where it was: no drift";
    // One fit at load plus one for each of the three size changes.
    EXPECT_EQ(fits(), 4);
}

TEST_F(CameraInstallerTest, SwitchedOffAScreenChangeFitsNothingAndLogsNothing) {
    // Without "scaleFOV" the installer is switched off, even with a camera listed.
    Load(R"(,"cameras":[{"object":"Wide"}])");
    Screen::SetSize(1920, 1080);
    Frames(2);
    EXPECT_EQ(Cam("Wide")->fieldOfView, 60.0f);
    EXPECT_TRUE(log.lines().empty());
}

struct ClampCase {
    const char* target;
    const char* sameAsUnclamped;  // the target it must behave like
};

class CameraClamp : public CameraInstallerTest, public ::testing::WithParamInterface<ClampCase> {};

// The target's ratio is clamped, not the screen's.
TEST_P(CameraClamp, ClampsTheTargetAspect) {
    // The same scene is loaded twice, once with the clamp and once with an unclamped target that
    // should be equivalent. For [400,1000] the ratio 0.4 is raised to 0.5, giving about 64.0
    // degrees where an unclamped 0.4 would give 53.2.
    Load(std::string(R"(,"scaleFOV":true,"allCameras":true,"clampAspectRatio":true,"screenRatioClamp":[0.5,0.6],)"
                     R"("targetResolution":)") +
         GetParam().target);
    float clamped = Cam("Wide")->fieldOfView;
    // The clamped result is already copied out, so the first scene can be destroyed; otherwise the
    // next lookup of "Wide" could return the old camera.
    world().DestroyEverything();
    Load(std::string(R"(,"scaleFOV":true,"allCameras":true,"targetResolution":)") + GetParam().sameAsUnclamped);
    EXPECT_FLOAT_EQ(clamped, Cam("Wide")->fieldOfView);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraClamp,
                         ::testing::Values(ClampCase{"[1080,1920]", "[1080,1920]"},  // 0.5625: inside
                                           ClampCase{"[1080,1080]", "[600,1000]"},   // 1.0 is used as 0.6
                                           ClampCase{"[400,1000]", "[500,1000]"}),
                         testing_support::NameBy([](const ClampCase& c) { return std::string(c.target); }));  // 0.4 is used as 0.5

TEST_F(CameraInstallerTest, AddedCameraWaitsForTheNextResizeWhenAskedTo) {
    Load(R"(,"scaleFOV":true,"cameras":[{"object":"Wide"}])");
    Camera* late = world().CreateObject("Late")->AddComponent<Camera>();
    // A base other than 60 shows that each camera is fitted from its own value: 50 becomes about
    // 59.2 degrees here.
    late->fieldOfView = 50;
    Installer()->AddCamera(late, false);
    EXPECT_EQ(late->fieldOfView, 50.0f);
    Installer()->Resize();
    EXPECT_NEAR(late->fieldOfView, CameraFit::FieldOfView(50, 0.5625f, 1080.0f / 2340.0f), 1e-5f);

    Camera* auto_ = world().CreateObject("Auto")->AddComponent<Camera>();
    // With the second argument left out, the fit happens at once. The expected 70.3 relies on a
    // new Camera starting at 60 degrees.
    Installer()->AddCamera(auto_);
    EXPECT_NEAR(auto_->fieldOfView, 70.3f, 0.05f);
}

TEST_F(CameraInstallerTest, CameraAddedTwiceIsReportedAndKeepsItsFirstBase) {
    Load(R"(,"scaleFOV":true,"cameras":[{"object":"Wide"},{"object":"Wide"}])");
    ASSERT_EQ(Installer()->fovDictionary().size(), 1u) << "listed twice, taken in once";
    float fitted = Cam("Wide")->fieldOfView;
    Installer()->AddCamera(Cam("Wide"));
    EXPECT_TRUE(log.Contains("Camera was already added"));
    // The stored value is the base, not the fitted 70.3. Replacing it on the second add would make
    // the next Resize start from the fitted angle.
    EXPECT_EQ(Installer()->fovDictionary()[0].second, 60.0f);
    EXPECT_EQ(Cam("Wide")->fieldOfView, fitted);
}

TEST_F(CameraInstallerTest, SwitchedOffItIsSilentAtStartAndFitsNothing) {
    Load(R"(,"cameras":[{"object":"Wide"}])");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(Cam("Wide")->fieldOfView, 60.0f);
    // Start stays silent when switched off, but an explicit Resize call says why it does nothing.
    Installer()->Resize();
    EXPECT_TRUE(log.Contains("Resize is disabled in Installer's settings"));
    Installer()->AddCamera(Cam("Flat"));
    // Neither the listed "Wide" nor the added "Flat" is taken in while scaling is off.
    EXPECT_TRUE(Installer()->fovDictionary().empty());
    EXPECT_EQ(Cam("Flat")->orthographicSize, 5.0f);
}

TEST_F(CameraInstallerTest, TargetWithoutHeightIsReportedAndChangesNothing) {
    // The target ratio is width over height, so a zero height leaves nothing to fit to and both
    // cameras must keep their base values.
    Load(R"(,"scaleFOV":true,"allCameras":true,"targetResolution":[1080,0])");
    EXPECT_TRUE(log.Contains("CameraInstaller on 'Installer': targetResolution needs a non-zero height",
                             LogLevel::Error));
    EXPECT_EQ(Cam("Wide")->fieldOfView, 60.0f);
    EXPECT_EQ(Cam("Flat")->orthographicSize, 5.0f);
    // Runs further frames because the installer looks for size changes each frame and could repeat
    // the error there.
    Frames(3);
    size_t errors = 0;
    for (auto& l : log.lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 1u) << "reported once, not every frame";
}

}  // namespace
