/*
 * Runs the Animation component through whole engine frames and checks the bone transforms that
 * come out. One group plays two small clips on a girl whose only child is her hips, covering
 * speed, clamping, time scale, switching and fading. Another samples one curve at one time per
 * table row, without running a frame. The rest loads clip files: faulty ones must fail with the
 * exact place and reason, and loading through the assets must give what the general reader gives.
 * Clip files are written before whatever loads them, because scenes and tests refer to them by
 * path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/anim/anim_module.h"
#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "support/asset_reads.h"
#include "support/engine_fixture.h"
#include "support/files.h"

using namespace engine;

namespace {

// "Scene": the hips sink from y 1 to y 0 over one second, linearly.
constexpr const char* kSitClip = R"({"class": "AnimationClip", "name": "Scene", "length": 1,
    "curves": [{"path": "Hips", "property": "localPosition", "keys": [[0, 0, 1, 0], [1, 0, 0, 0]]}]})";
// "Twerk": the hips sway sideways.
constexpr const char* kTwerkClip = R"({"class": "AnimationClip", "name": "Twerk", "length": 2,
    "curves": [{"path": "Hips", "property": "localPosition", "keys": [[0, -1, 0, 0], [2, 1, 0, 0]]}]})";

// Girl carries the Animation with both clips and Hips is her direct child, so the curve path
// "Hips" is found from the component's own transform. The scene leaves out playAutomatically, so
// nothing moves until a test calls Play.
class AnimClip : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AnimationModule::Install(eng());
        // The scene lists both clips by path, so their files have to exist before it is loaded.
        WriteAsset("clips/sit.json", kSitClip);
        WriteAsset("clips/twerk.json", kTwerkClip);
        WriteAsset("scenes/girl.json", R"({"objects": [{"name": "Girl",
            "components": [{"class": "Animation", "clips": ["clips/sit.json", "clips/twerk.json"]}],
            "children": [{"name": "Hips", "position": [0, 1, 0]}]}]})");
        SceneLoader::LoadScene(world(), "scenes/girl.json");
        girl = world().Find("Girl");
        anim = girl->GetComponent<Animation>();
        hips = girl->transform()->Find("Hips");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use anim and hips
        // without checking them again.
        ASSERT_NE(anim, nullptr);
        ASSERT_NE(hips, nullptr);
    }
    // The sit clip takes y from 1 to 0 in one second, so while it alone drives the hips this
    // equals 1 minus the clip's time: 0.625 s shows as 0.375.
    float hipsY() const { return hips->localPosition().y; }

    // Pointers into the world, looked up afresh for each test. They hold only as long as the
    // loaded objects live.
    GameObject* girl = nullptr;
    Animation* anim = nullptr;
    Transform* hips = nullptr;
};

// Speed multiplies the frame's time and its sign gives the direction. The step back takes 2 *
// 0.125 = 0.25 s off 0.625, leaving time 0.375 and y 0.625. If Play rewound to 0, a clip with
// negative speed would have nowhere to go.
TEST_F(AnimClip, PlaysForwardHoldsAtSpeedZeroAndGoesBackFromThePoseReached) {
    ASSERT_TRUE(anim->Play("Scene"));
    Frames(5, 0.125f);  // 0.625 s
    EXPECT_FLOAT_EQ((*anim)["Scene"].time, 0.625f);
    EXPECT_FLOAT_EQ(hipsY(), 0.375f);

    (*anim)["Scene"].speed = 0;
    // Speed 0 is a hold and not a stop: the time stands still, but the clip still counts as
    // playing.
    Frames(4, 0.125f);
    EXPECT_FLOAT_EQ(hipsY(), 0.375f);
    EXPECT_TRUE(anim->IsPlaying("Scene"));

    (*anim)["Scene"].speed = -2;
    anim->Play("Scene");  // never rewinds: goes on from 0.625
    Frames(1, 0.125f);
    EXPECT_FLOAT_EQ((*anim)["Scene"].time, 0.375f);
    EXPECT_FLOAT_EQ(hipsY(), 0.625f);
}

TEST_F(AnimClip, TimeIsClampedAtBothEndsAndAClipAtItsEndStaysThere) {
    // The reference is kept across Play and many frames, so the component must keep this state
    // object in place and not make a new one when the clip is played.
    AnimationState& s = (*anim)["Scene"];
    EXPECT_FLOAT_EQ(s.length(), 1.0f);
    anim->Play("Scene");
    // Twelve frames are 1.5 s against a length of 1 s, so the last four must add nothing. The
    // clamp lands on the end itself, which is why the comparisons are exact.
    Frames(12, 0.125f);
    EXPECT_EQ(s.time, 1.0f);
    EXPECT_EQ(s.normalizedTime(), 1.0f);
    EXPECT_EQ(hipsY(), 0.0f);
    // Playing a clip that stands at its end does not start it over; it needs its time or speed
    // changed first.
    anim->Play("Scene");
    Frames(2, 0.125f);
    EXPECT_EQ(s.time, 1.0f);

    // No Play follows the change of speed, so a clip held at its end must still be advanced every
    // frame. Twelve frames at -1.5 ask for 2.25 s back, and the time stops at 0.
    s.speed = -1.5f;
    Frames(12, 0.125f);
    EXPECT_EQ(s.time, 0.0f);
    EXPECT_EQ(hipsY(), 1.0f);
}

// A time written from outside has to survive until it has been sampled once. If the frame advanced
// the clip first, the pose would come from 0.375 and y would be 0.625 one frame too early.
TEST_F(AnimClip, TimeSetDirectlyIsWhatTheNextSampleShows) {
    AnimationState& s = (*anim)["Scene"];
    anim->Play("Scene");
    s.time = 0.25f;
    Frames(1, 0.125f);
    EXPECT_FLOAT_EQ(hipsY(), 0.75f);  // shown as set, not advanced that frame
    Frames(1, 0.125f);
    EXPECT_FLOAT_EQ(hipsY(), 0.625f);  // and played on from there

    s.SetNormalizedTime(0.5f);
    // Sample poses the hips at once, with no frame in between. Half of a 1 s clip is 0.5 s, so y
    // is 0.5.
    anim->Sample();
    EXPECT_FLOAT_EQ(hipsY(), 0.5f);
    s.time = 7;  // past the end
    // A time beyond the length poses the last key, y 0.
    anim->Sample();
    EXPECT_EQ(hipsY(), 0.0f);
}

TEST_F(AnimClip, FollowsScaledTimeAndOnlyTheLatestClipDrivesThePose) {
    anim->Play("Scene");
    // With the scale at 0, ten frames pass but no game time does, so the clip is playing and still
    // at exactly 0. At half scale, two frames of 0.125 s then count as 0.125 s.
    Time::SetTimeScale(0);
    Frames(10, 0.125f);
    EXPECT_EQ((*anim)["Scene"].time, 0.0f);
    Time::SetTimeScale(0.5f);
    Frames(2, 0.125f);
    EXPECT_FLOAT_EQ((*anim)["Scene"].time, 0.125f);

    anim->Play("Twerk");
    // Play switches the running clip off, since two enabled clips would both write the position of
    // the hips.
    EXPECT_FALSE((*anim)["Scene"].enabled);
    Frames(2, 0.5f);  // 0.5 s of game time into a 2 s sway from x -1 to 1
    // A quarter of the way from -1 to 1: -1 + 2 * 0.5 / 2 = -0.5.
    EXPECT_FLOAT_EQ(hips->localPosition().x, -0.5f);
    EXPECT_FLOAT_EQ((*anim)["Scene"].time, 0.125f);  // the other clip keeps its time

    anim->Stop();
    EXPECT_FALSE(anim->IsPlaying());
    Frames(2, 0.5f);
    EXPECT_FLOAT_EQ(hips->localPosition().x, -0.5f);  // the pose stays where it was
}

// The fade starts from the pose as it stood, not from a "Scene" that goes on running. Half way, x
// is the middle of 0 and -0.5, and y the middle of 0.5 and 0, which is 0.25. Had "Scene" run on,
// it would have reached y 0 by then and the blend would give 0.
TEST_F(AnimClip, CrossFadeBlendsFromThePoseItStartsAt) {
    anim->Play("Scene");
    Frames(1, 0.5f);  // hips at (0, 0.5, 0)
    anim->CrossFade("Twerk", 1.0f);
    Frames(1, 0.5f);  // Twerk at 0.5 s: (-0.5, 0, 0), half way through the fade
    EXPECT_FLOAT_EQ(hips->localPosition().x, -0.25f);
    EXPECT_FLOAT_EQ(hips->localPosition().y, 0.25f);
    Frames(1, 0.5f);  // fade over: the clip alone, at 1 s
    EXPECT_FLOAT_EQ(hips->localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(hips->localPosition().y, 0.0f);
}

TEST_F(AnimClip, PlayAutomaticallyStartsTheFirstClip) {
    WriteAsset("scenes/auto.json", R"({"objects": [{"name": "Dancer",
        "components": [{"class": "Animation", "clips": ["clips/twerk.json"], "playAutomatically": true}],
        "children": [{"name": "Hips"}]}]})");
    // This load adds to the world: anim, from the scene loaded in SetUp, is still used at the end
    // of the test.
    SceneLoader::LoadScene(world(), "scenes/auto.json");
    auto* a = world().Find("Dancer")->GetComponent<Animation>();
    EXPECT_TRUE(a->IsPlaying("Twerk"));
    Frames(1, 0.5f);
    // Both scenes have an object named Hips, so the search starts below Dancer and not from the
    // world.
    EXPECT_FLOAT_EQ(a->transform()->Find("Hips")->localPosition().x, -0.5f);
    EXPECT_FALSE(anim->IsPlaying());  // the default is to wait for Play
}

// A missing clip shows in three ways: Play logs an error and returns false, GetState returns null,
// and the index operator throws, because it returns a reference and has nothing to refer to.
TEST_F(AnimClip, UnknownClipIsAClearErrorAndPlaysNothing) {
    LogCapture log;
    EXPECT_FALSE(anim->Play("Dance"));
    EXPECT_TRUE(log.Contains("'Girl' has no clip 'Dance'", LogLevel::Error));
    EXPECT_EQ(anim->GetState("Dance"), nullptr);
    EXPECT_THROW((*anim)["Dance"], std::out_of_range);
}

// ---------------------------------------------------------------------------
// Curves as written in clip files.

struct CurveCase {
    // Becomes part of the gtest test name, so it must be unique in its table and made of letters,
    // digits and underscores only.
    const char* name;
    const char* curve;  // one entry of "curves", on the bone "B"
    float time;
    char what;          // the local value checked: 'p'osition, 's'cale or 'r'otation (Euler degrees)
    Vec3 want;
};
// gtest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

// Has no SetUp of its own, so the test body installs the animation module itself.
class AnimCurves : public testing_support::EngineTest, public ::testing::WithParamInterface<CurveCase> {};

// Wraps the row's curve in a clip with neither name nor length and samples it at the row's time.
// The row at time 1 expects its last key, so a missing length must not hold the time at 0.
TEST_P(AnimCurves, SampleAsWritten) {
    const CurveCase& c = GetParam();
    WriteAsset("clips/c.json", std::string(R"({"class": "AnimationClip", "curves": [)") + c.curve + "]}");
    AnimationModule::Install(eng());
    GameObject* root = world().CreateObject("Root");
    GameObject* bone = world().CreateObject("B", root->transform());
    auto* anim = root->AddComponent<Animation>();
    // Added before Play, which looks the clip up by name.
    anim->clips.emplace_back(Assets::Load<AnimationClip>("clips/c.json"));
    ASSERT_TRUE(anim->Play("c"));  // unnamed clips go by their file name
    (*anim)["c"].time = c.time;
    anim->Sample();
    Transform* t = bone->transform();
    if (c.what == 'r') {
        Vec3 e = t->localEulerAngles();
        // A quaternion and its negative are the same rotation, and one rotation can be written as
        // several sets of Euler angles. The absolute dot product is 1 exactly when the two
        // rotations agree; the angles are printed only to help read a failure.
        EXPECT_NEAR(std::fabs(Dot(t->localRotation(), Quat::Euler(c.want))), 1.0f, 1e-5f)
            << "got " << e.x << ", " << e.y << ", " << e.z;
        return;
    }
    // Any letter other than 's' reads the position here, as 'r' has already returned.
    Vec3 v = c.what == 's' ? t->localScale() : t->localPosition();
    EXPECT_NEAR(v.x, c.want.x, 1e-5f);
    EXPECT_NEAR(v.y, c.want.y, 1e-5f);
    EXPECT_NEAR(v.z, c.want.z, 1e-5f);
}

// Smooth curves are cubics with a slope at each key, flat at the first and last. Between keys 0
// and 1 with an inner slope of 1, half way gives 0.5 - 0.125 = 0.375; with both ends flat, a
// quarter of the way gives 3/16 - 2/64 = 0.15625. Euler curves blend plain numbers, so 0 to 360
// passes 180, while rotation curves from 10 to 350 degrees go through 0. A time before the first
// key takes that key's value, as scale 2 at 0.25 s shows.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimCurves,
    ::testing::Values(
        CurveCase{"LinearBetweenKeys",
                  R"({"path": "B", "property": "localPosition", "keys": [[0, 0, 0, 0], [2, 4, 2, -2]]})", 0.5f, 'p',
                  {1, 0.5f, -0.5f}},
        CurveCase{"ObjectKeysAndHoldingBeforeTheFirstKey",
                  R"({"path": "B", "property": "localScale",
                      "keys": [{"time": 1, "value": [2, 2, 2]}, {"time": 2, "value": [3, 3, 3]}]})",
                  0.25f, 's', {2, 2, 2}},
        CurveCase{"ConstantHoldsEachKey",
                  R"({"path": "B", "property": "localPosition", "interpolation": "constant",
                      "keys": [[0, 1, 1, 1], [1, 5, 5, 5]]})",
                  0.99f, 'p', {1, 1, 1}},
        CurveCase{"SmoothEasesOutOfAFlatFirstKey",
                  R"({"path": "B", "property": "localPosition", "interpolation": "smooth",
                      "keys": [[0, 0, 0, 0], [1, 1, 0, 0], [2, 2, 0, 0]]})",
                  0.5f, 'p', {0.375f, 0, 0}},
        CurveCase{"SmoothBetweenTwoFlatKeys",
                  R"({"path": "B", "property": "localPosition", "interpolation": "smooth",
                      "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]})",
                  0.25f, 'p', {0.15625f, 0, 0}},
        CurveCase{"EulerDegreesBlendNumberByNumberForFullTurns",
                  R"({"path": "B", "property": "localEulerAngles", "keys": [[0, 0, 0, 0], [1, 0, 360, 0]]})",
                  0.5f, 'r', {0, 180, 0}},
        CurveCase{"RotationTakesTheShortWayRound",
                  R"({"path": "B", "property": "localRotation", "keys": [[0, 0, 10, 0], [1, 0, 350, 0]]})", 0.5f, 'r',
                  {0, 0, 0}},
        CurveCase{"RotationAsQuaternion",
                  R"({"path": "B", "property": "localRotation",
                      "keys": [[0, 0, 0, 0, 1], [1, 0, 0.7071068, 0, 0.7071068]]})",
                  1.0f, 'r', {0, 90, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadClipCase {
    const char* name;
    const char* text;
    // Matched as a substring, so a row may give just the start of a longer message.
    const char* error;
};
void PrintTo(const BadClipCase& c, std::ostream* os) { *os << c.name; }

class AnimBadClips : public testing_support::EngineTest, public ::testing::WithParamInterface<BadClipCase> {};

// Only LoadError is caught, so an exception of another type fails the test as well.
TEST_P(AnimBadClips, NameTheFileThePlaceAndTheProblem) {
    WriteAsset("clips/bad.json", GetParam().text);
    try {
        Assets::Load<AnimationClip>("clips/bad.json");
        FAIL() << "loaded a bad clip";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
    }
}

// The places in the messages count from 0: "/curves/0/keys/1" is the second key of the first
// curve. A key's time is not counted among its values, so [1, 2, 2] is reported as having 2
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimBadClips,
    ::testing::Values(
        BadClipCase{"UnknownProperty",
                    R"({"class": "AnimationClip", "curves": [{"property": "position", "keys": [[0, 1, 2, 3]]}]})",
                    "clips/bad.json: /curves/0/property: expected one of localPosition, localRotation"},
        BadClipCase{"WrongNumberOfValues",
                    R"({"class": "AnimationClip", "curves": [{"property": "localScale", "keys": [[0, 1, 1, 1], [1, 2, 2]]}]})",
                    "clips/bad.json: /curves/0/keys/1: a localScale key needs 3 numbers after its time, got 2"},
        BadClipCase{"TimesGoingDown",
                    R"({"class": "AnimationClip", "curves": [{"property": "localPosition", "keys": [[1, 0, 0, 0], [0.5, 1, 1, 1]]}]})",
                    "clips/bad.json: /curves/0/keys/1: key times must not go down"},
        BadClipCase{"NoKeys", R"({"class": "AnimationClip", "curves": [{"property": "localPosition", "keys": []}]})",
                    "clips/bad.json: /curves/0/keys: expected a list of at least one keyframe"},
        BadClipCase{"TextForANumber",
                    R"({"class": "AnimationClip", "curves": [{"property": "localPosition", "keys": [{"time": "0", "value": [0, 0, 0]}]}]})",
                    "clips/bad.json: /curves/0/keys/0/time: expected a number"},
        BadClipCase{"UnknownCurveKey",
                    R"({"class": "AnimationClip", "curves": [{"bone": "Hips", "property": "localPosition", "keys": [[0, 0, 0, 0]]}]})",
                    "clips/bad.json: /curves/0/bone: unknown key of a curve"}),
    [](const auto& p) { return std::string(p.param.name); });

// Clip files skip the JSON document when they can: the shipped ones, and
// files the quick reader declines or that are faulty, come out as the
// general reader (the document and the reflected fields) makes them.
TEST_F(AnimClip, ClipFilesReadAsTheGeneralReaderReadsThem) {
    using Read = test_support::AssetRead<AnimationClip>;
    const auto general = test_support::ReadTheGeneralWay<AnimationClip>;
    const auto throughAssets = test_support::ReadThroughTheAssets<AnimationClip>;
    // An ASSERT inside a lambda leaves only the lambda, so the loops below go on to their next
    // file after a mismatch.
    auto expectSame = [](const Read& quick, const Read& slow) {
        EXPECT_EQ(quick.error, slow.error);
        ASSERT_EQ(quick.asset != nullptr, slow.asset != nullptr);
        // Both readers refused the file, and their messages have already been compared.
        if (!quick.asset) return;
        EXPECT_EQ(quick.asset->name, slow.asset->name);
        EXPECT_EQ(quick.asset->length, slow.asset->length);
        EXPECT_TRUE(quick.asset->curves == slow.asset->curves);
    };
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CRUSH_SOURCE_DIR "/assets/clips")) {
        const std::string path = "shipped/" + entry.path().filename().string();
        SCOPED_TRACE(path);
        const std::string text = test_support::ReadAll(entry.path());
        WriteAsset(path, text);
        // Both readers get the same path as well as the same text, so that messages naming the
        // file can be equal.
        Read slow = general(path, text);
        // Two equal failures would satisfy expectSame, so a shipped clip must first be shown to
        // load at all.
        ASSERT_NE(slow.asset, nullptr) << slow.error;
        expectSame(throughAssets(path), slow);
        ++n;
    }
    // An empty folder would skip the loop and let the test pass without comparing anything.
    EXPECT_GT(n, 0);
    const auto clip = [](const std::string& curves) {
        return R"({"class": "AnimationClip", "name": "C", "length": 2, "curves": [)" + curves + "]}";
    };
    // No row says whether it should load or fail; it only has to come out the same both ways. The
    // first mixes rotation keys of four numbers and of three in one curve. The texts are held as
    // std::string because clip returns temporaries, which a bare pointer would outlive.
    const std::pair<const char*, std::string> cases[] = {
        {"every property and interpolation",
         clip(R"({"path": "A", "property": "localRotation", "interpolation": "smooth", "keys": [[0, 0, 0, 0, 1], [1, 0, 0.7, 0, -0.7], [2, 10, 20, 30]]},
                 {"property": "localEulerAngles", "interpolation": "constant", "keys": [[0, 1, 2, 3]]},
                 {"keys": [[0, 1, 1, 1]], "property": "localScale"})")},
        {"no curves", R"({"class": "AnimationClip", "curves": []})"},
        {"object keys", clip(R"({"property": "localPosition", "keys": [{"time": 0, "value": [1, 2, 3]}]})")},
        {"a zero rotation", clip(R"({"property": "localRotation", "keys": [[0, 0, 0, 0, 0]]})")},
        {"five numbers for a rotation", clip(R"({"property": "localRotation", "keys": [[0, 0, 0, 0, 1, 0]]})")},
        {"times going down", clip(R"({"property": "localPosition", "keys": [[1, 0, 0, 0], [0.5, 1, 1, 1]]})")},
        {"a negative time", clip(R"({"property": "localPosition", "keys": [[-1, 0, 0, 0]]})")},
        {"a key twice", clip(R"({"property": "localPosition", "keys": [[0, 9, 9, 9]], "keys": [[0, 1, 1, 1]]})")},
        {"an unknown interpolation", clip(R"({"property": "localPosition", "interpolation": "cubic", "keys": [[0, 0, 0, 0]]})")},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // The running number gives each case a file of its own, so no case can be answered with
        // the contents of an earlier one.
        const std::string path = "clips/case" + std::to_string(n++) + ".json";
        WriteAsset(path, text);
        expectSame(throughAssets(path), general(path, text));
    }
}

// The curve of the missing bone comes first, so the hips reach scale 3 only if the reader of
// curves goes on after skipping it. Three frames sample the clip, yet the log must hold one line.
TEST_F(AnimClip, CurveOfAMissingBoneIsReportedOnceAndSkipped) {
    WriteAsset("clips/tail.json", R"({"class": "AnimationClip", "name": "Tail", "curves": [
        {"path": "Tail", "property": "localPosition", "keys": [[0, 0, 0, 0], [1, 9, 9, 9]]},
        {"path": "Hips", "property": "localScale", "keys": [[0, 1, 1, 1], [1, 3, 3, 3]]}]})");
    anim->AddClip(Assets::Load<AnimationClip>("clips/tail.json"));
    // Set up before Play, so that the warning is caught whether it comes on starting the clip or
    // on its first sample.
    LogCapture log;
    anim->Play("Tail");
    Frames(3, 0.5f);
    EXPECT_EQ(hips->localScale(), (Vec3{3, 3, 3}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains("clips/tail.json: clip 'Tail' animates 'Tail', which is not below 'Girl'", LogLevel::Warning));
}

}  // namespace
