// World values of transforms are kept between reads: every way a transform
// or one of its ancestors can change must show in its descendants' next read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/game_object.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class CoreTransform : public testing_support::EngineTest {};

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(CoreTransform, DescendantsFollowEveryChangeAfterBeingRead) {
    struct Case {
        const char* what;
        // Changes the chain root -> mid -> leaf (all read before).
        std::function<void(World&, Transform* root, Transform* mid, Transform* leaf)> change;
        Vec3 leafPosition;
    };
    // root at (1,0,0), mid at local (0,2,0), leaf at local (0,0,3).
    const Case cases[] = {
        {"nothing", [](World&, Transform*, Transform*, Transform*) {}, {1, 2, 3}},
        {"root moved", [](World&, Transform* r, Transform*, Transform*) { r->SetPosition({5, 0, 0}); }, {5, 2, 3}},
        {"root turned", [](World&, Transform* r, Transform*, Transform*) { r->SetLocalEulerAngles({0, 90, 0}); },
         {4, 2, 0}},
        {"root scaled", [](World&, Transform* r, Transform*, Transform*) { r->SetLocalScale({2, 2, 2}); }, {1, 4, 6}},
        {"mid moved in local space", [](World&, Transform*, Transform* m, Transform*) { m->SetLocalPosition({0, 7, 0}); },
         {1, 7, 3}},
        {"mid taken off, keeping its local values",
         [](World&, Transform*, Transform* m, Transform*) { m->SetParent(nullptr, false); }, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        GameObject* root = world().CreateObject("Root");
        root->transform()->SetPosition({1, 0, 0});
        GameObject* mid = world().CreateObject("Mid", root->transform());
        mid->transform()->SetLocalPosition({0, 2, 0});
        GameObject* leaf = world().CreateObject("Leaf", mid->transform());
        leaf->transform()->SetLocalPosition({0, 0, 3});
        ExpectNear(leaf->transform()->position(), {1, 2, 3}, "before");
        (void)leaf->transform()->rotation();
        (void)mid->transform()->LocalToWorld();
        c.change(world(), root->transform(), mid->transform(), leaf->transform());
        ExpectNear(leaf->transform()->position(), c.leafPosition, c.what);
        // The leaf turns with whatever it still hangs from.
        Quat q = leaf->transform()->rotation();
        Quat want = mid->transform()->parent() ? root->transform()->localRotation() : Quat{};
        EXPECT_NEAR(std::abs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w), 1.0f, 1e-4f) << c.what;
        world().Destroy(root);
        if (mid->IsAlive()) world().Destroy(mid);
        Frames(1);
    }
}

TEST_F(CoreTransform, CopiesPlacedByInstantiateReadWhereTheyWerePut) {
    GameObject* plate = world().CreateObject("Plate");
    plate->transform()->SetPosition({0, 0, 10});
    GameObject* proto = world().CreateObject("Proto");
    proto->transform()->SetPosition({3, 0, 0});
    GameObject* inner = world().CreateObject("Inner", proto->transform());
    inner->transform()->SetLocalPosition({0, 1, 0});
    ExpectNear(inner->transform()->position(), {3, 1, 0}, "the prototype's inner part");
    GameObject* copy = world().Instantiate(*proto, {2, 0, 0}, Quat{}, plate->transform());
    ExpectNear(copy->transform()->position(), {2, 0, 0}, "the copy, world position kept");
    Transform* copyInner = copy->transform()->Find("Inner");
    ASSERT_NE(copyInner, nullptr);
    ExpectNear(copyInner->position(), {2, 1, 0}, "the copy's inner part");
    plate->transform()->SetPosition({0, 0, 4});
    ExpectNear(copyInner->position(), {2, 1, -6}, "after the plate moved");
    GameObject* local = world().Instantiate(*proto, plate->transform());
    ExpectNear(local->transform()->position(), {3, 0, 4}, "a copy keeping its local values");
    ExpectNear(local->transform()->Find("Inner")->position(), {3, 1, 4}, "and its inner part");
}

// What caches over whole subtrees rely on: a change anywhere below shows in
// every ancestor's descendant stamp (not in its own), and every change of a
// chain of parents, by hand, by a copy put under a parent or by destroying a
// child, moves the reparent clock.
TEST_F(CoreTransform, StampsShowChangesBelowAndEveryChangeOfParent) {
    struct Case {
        const char* what;
        std::function<void(World&, Transform* root, Transform* mid, Transform* leaf)> change;
        bool below;     // root's descendant stamp moves
        bool reparent;  // the reparent clock moves
    };
    const Case cases[] = {
        {"root moved", [](World&, Transform* r, Transform*, Transform*) { r->SetPosition({5, 0, 0}); }, false, false},
        {"leaf moved", [](World&, Transform*, Transform*, Transform* l) { l->SetLocalPosition({0, 1, 0}); }, true,
         false},
        {"leaf scaled", [](World&, Transform*, Transform*, Transform* l) { l->SetLocalScale({2, 2, 2}); }, true, false},
        {"leaf moved to the root", [](World&, Transform* r, Transform*, Transform* l) { l->SetParent(r); }, true, true},
        {"a copy put under mid",
         [](World& w, Transform*, Transform* m, Transform* l) { w.Instantiate(*l->gameObject(), m); }, true, true},
        {"leaf destroyed", [](World& w, Transform*, Transform*, Transform* l) { w.Destroy(l->gameObject()); }, false,
         true},
    };
    for (const Case& c : cases) {
        GameObject* root = world().CreateObject("Root");
        GameObject* mid = world().CreateObject("Mid", root->transform());
        GameObject* leaf = world().CreateObject("Leaf", mid->transform());
        Frames(1);
        const uint64_t below = root->transform()->descendantStamp();
        const uint64_t reparent = Transform::ReparentClock();
        c.change(world(), root->transform(), mid->transform(), leaf->transform());
        EXPECT_EQ(root->transform()->descendantStamp() > below, c.below) << c.what;
        EXPECT_EQ(Transform::ReparentClock() > reparent, c.reparent) << c.what;
        world().Destroy(root);
        Frames(1);
    }
}

// Kept world values are worked out in fewer steps when only positions moved
// (physics and rendering read them at every step): they must still have the
// bits of the whole product, down to the sign of a zero, and the stamps must
// say what changed.
TEST_F(CoreTransform, KeptWorldValuesHaveTheBitsOfTheWholeProduct) {
    struct Step {
        const char* what;
        std::function<void(Transform* root, Transform* mid, Transform* leaf)> change;
        bool turned;  // the leaf's world rotation or scale may have changed
    };
    const Step steps[] = {
        {"root moved", [](Transform* r, Transform*, Transform*) { r->SetPosition({-0.0f, 4.25f, -7.5f}); }, false},
        {"root moved again", [](Transform* r, Transform*, Transform*) { r->SetPosition({3.1f, -0.0f, 0.7f}); }, false},
        {"mid moved", [](Transform*, Transform* m, Transform*) { m->SetLocalPosition({0.0f, -0.0f, 0.0f}); }, false},
        {"leaf moved", [](Transform*, Transform*, Transform* l) { l->SetLocalPosition({1e-30f, 2, -3}); }, false},
        {"mid turned", [](Transform*, Transform* m, Transform*) { m->SetLocalEulerAngles({10, 200, -30}); }, true},
        {"root moved after the turn", [](Transform* r, Transform*, Transform*) { r->SetPosition({1e8f, 0, -1e-8f}); },
         false},
        {"leaf scaled", [](Transform*, Transform*, Transform* l) { l->SetLocalScale({-1, 0.5f, 3}); }, true},
        {"root moved to infinity",
         [](Transform* r, Transform*, Transform*) { r->SetPosition({INFINITY, 0, 0}); }, false},
        {"root back", [](Transform* r, Transform*, Transform*) { r->SetPosition({2, 2, 2}); }, false},
        // Every product in the sum for the mid's world position is -0.
        {"root set straight at -0",
         [](Transform* r, Transform* m, Transform*) {
             r->SetLocalRotation({});
             r->SetLocalScale({1, 1, 1});
             r->SetPosition({-0.0f, -0.0f, -0.0f});
             m->SetLocalRotation({});
             m->SetLocalPosition({-0.0f, -0.0f, -0.0f});
         },
         true},
        {"mid moved to -0 again",
         [](Transform*, Transform* m, Transform*) { m->SetLocalPosition({-0.0f, -0.0f, -0.0f}); }, false},
        {"mid moved to the root's parent level",
         [](Transform*, Transform* m, Transform*) { m->SetParent(nullptr, true); }, true},
    };
    GameObject* root = world().CreateObject("Root");
    root->transform()->SetLocalEulerAngles({0, 180, 0});
    root->transform()->SetLocalScale({2, -1, 1});
    GameObject* mid = world().CreateObject("Mid", root->transform());
    mid->transform()->SetLocalPosition({0.5f, 0, -0.0f});
    GameObject* leaf = world().CreateObject("Leaf", mid->transform());
    // The values from the local ones, all the way up, as nothing is kept.
    std::function<Mat4(const Transform*)> matrix = [&](const Transform* t) {
        Mat4 local = Mat4::TRS(t->localPosition(), t->localRotation(), t->localScale());
        return t->parent() ? matrix(t->parent()) * local : local;
    };
    std::function<Quat(const Transform*)> turn = [&](const Transform* t) {
        return t->parent() ? turn(t->parent()) * t->localRotation() : t->localRotation();
    };
    auto expectSameBits = [&](const Transform* t, const char* what) {
        Mat4 want = matrix(t);
        Mat4 got = t->LocalToWorld();
        EXPECT_EQ(std::memcmp(got.m, want.m, sizeof want.m), 0) << what << ": matrix of " << t->name();
        Vec3 wantPosition = t->parent() ? matrix(t->parent()).MultiplyPoint(t->localPosition()) : t->localPosition();
        Vec3 gotPosition = t->position();
        EXPECT_EQ(std::memcmp(&gotPosition, &wantPosition, sizeof wantPosition), 0)
            << what << ": position of " << t->name();
        Quat wantRotation = turn(t), gotRotation = t->rotation();
        EXPECT_EQ(std::memcmp(&gotRotation, &wantRotation, sizeof wantRotation), 0)
            << what << ": rotation of " << t->name();
    };
    expectSameBits(leaf->transform(), "at first");
    for (const Step& s : steps) {
        const uint64_t stamp = leaf->transform()->worldStamp();
        const uint64_t basis = leaf->transform()->worldBasisStamp();
        s.change(root->transform(), mid->transform(), leaf->transform());
        // Read from the leaf up and from the root down: either way fills the kept values.
        expectSameBits(leaf->transform(), s.what);
        expectSameBits(mid->transform(), s.what);
        EXPECT_GT(leaf->transform()->worldStamp(), stamp) << s.what;
        EXPECT_EQ(leaf->transform()->worldBasisStamp() > basis, s.turned) << s.what;
    }
    world().Destroy(root);
    world().Destroy(mid);
    Frames(1);
}

}  // namespace
