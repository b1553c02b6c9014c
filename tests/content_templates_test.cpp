// The shipped template objects against the contract the gameplay relies on:
// kinds in list order, crushable roots with their tag and collider, loose
// pieces of the hard ones, effects that go away, the plate's spawn point, the
// spikes and the cylinder of the cylinder variant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/scene_loader.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite.h"
#include "framework/pooling/pool.h"
#include "game/destructible.h"
#include "game/presentation.h"

namespace {

using engine::GameObject;
using engine::Prefab;

// Checks templates as loaded assets and scenes as parsed JSON, without loading a scene or running
// a frame. ComponentIn pulls a component's raw settings out of a scene file, and the paths found
// there are then loaded as prefabs, so the tests follow what the scenes name. SetUp sets the asset
// root first, because the paths used afterwards are relative to it. Height gives the measure that
// the limits on kinds and spikes share.
class ContentTemplates : public ::testing::Test {
protected:
    void SetUp() override { engine::Assets::SetRoot(CRUSH_SOURCE_DIR "/assets"); }
    // A fresh engine: an empty asset cache.
    engine::Engine eng_;

    // A component's settings in a scene file: the first component of `cls`.
    static engine::Json ComponentIn(const std::string& scene, const std::string& cls) {
        engine::Json j = engine::SceneLoader::ParseJson(engine::Assets::ReadText(scene), scene);
        // Null doubles as the "not found yet" mark and is also what the caller gets when no object
        // carries the class.
        engine::Json found;
        // The lambda takes itself as a parameter because it has no name to recurse by. An object's
        // own components are looked at before its children, depth first, so "first" means file
        // order from parent to child.
        auto visit = [&](auto& self, const engine::Json& o) -> void {
            if (!found.is_null()) return;
            if (o.contains("components"))
                for (auto& c : o["components"])
                    if (c.value("class", "") == cls) {
                        found = c;
                        return;
                    }
            if (o.contains("children"))
                for (auto& ch : o["children"]) self(self, ch);
        };
        for (auto& o : j["objects"]) visit(visit, o);
        return found;
    }
    static std::vector<std::string> Strings(const engine::Json& list) {
        std::vector<std::string> out;
        for (auto& s : list) out.push_back(s.get<std::string>());
        return out;
    }
    // Height of a root's box collider above its base.
    static float Height(const GameObject* root) {
        // Only the collider's own numbers count, not the transform's scale: a center.y of 0.1 with
        // a size.y of 0.2 gives 0.1 + 0.1 = 0.2. A root without a box gives 0, which fails the
        // lower limit set for the kinds.
        auto* box = root->GetComponent<engine::BoxCollider>();
        return box ? box->center.y + box->size.y / 2 : 0;
    }

};

TEST_F(ContentTemplates, KindsFollowTheirPlaceInTheList) {
    std::vector<std::string> kinds = Strings(ComponentIn("scenes/game.json", "Plates")["DestructiblePrefans"]);
    ASSERT_GE(kinds.size(), 8u);
    std::vector<std::string> pictures = Strings(ComponentIn("scenes/game.json", "ConveyorListSettings")["ItemsSprites"]);
    EXPECT_EQ(pictures.size(), kinds.size()) << "one checklist picture per kind";
    // Both scenes must list the same pictures in the same order, since a picture is matched to its
    // kind by index alone.
    EXPECT_EQ(pictures, Strings(ComponentIn("scenes/cylinders.json", "ConveyorListSettings")["ItemsSprites"]));
    int hard = 0, flat = 0, small = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        Prefab* p = engine::Assets::Load<Prefab>(kinds[i]);
        GameObject* root = p->root();
        auto* d = root->GetComponent<Destructible>();
        ASSERT_NE(d, nullptr);
        // The index is the identity: the template listed fourth, at index 3, must carry Type 3.
        // Inserting or reordering entries therefore means renumbering the templates and moving the
        // pictures too.
        EXPECT_EQ(d->Type, static_cast<int>(i));
        EXPECT_TRUE(root->CompareTag("Destructible"));
        EXPECT_NE(root->GetComponent<engine::Collider>(), nullptr) << "the hips touch the root's collider";
        EXPECT_GT(Height(root), 0.04f);
        EXPECT_LE(Height(root), 0.45f) << "the standing hips would touch it";
        EXPECT_GE(d->Durability, 0.5f);
        EXPECT_LE(d->Durability, 1.5f);
        ASSERT_NE(d->EffectPrefab, nullptr);
        EXPECT_NE(d->EffectPrefab->root()->GetComponent<AutoDestroy>(), nullptr) << "the crush effect must go away";
        ASSERT_GE(root->transform()->childCount(), 1);
        if (d->Hard) {
            ++hard;
            ASSERT_GE(root->transform()->childCount(), 2) << "a hard one loses its intact look at the crush";
            // The first child of a hard template is the parent of its loose pieces, so the order
            // of the root's children matters. Each piece needs a body and a collider of its own.
            auto& pieces = root->transform()->GetChild(0)->children();
            EXPECT_GE(pieces.size(), 3u);
            for (engine::Transform* piece : pieces) {
                auto* rb = piece->gameObject()->GetComponent<engine::Rigidbody>();
                ASSERT_NE(rb, nullptr) << piece->gameObject()->name();
                // A kinematic body is not moved by forces or gravity, so the pieces hold together
                // until something clears the flag.
                EXPECT_TRUE(rb->isKinematic) << piece->gameObject()->name() << " must wait for the crush";
                EXPECT_NE(piece->gameObject()->GetComponent<engine::Collider>(), nullptr);
            }
        } else {
            ++flat;
        }
        // Small is counted apart from hard and flat, so one kind can add to it and to either of
        // the others.
        small += d->Small;
        // The texture is optional, but one that is set must have loaded with a real width.
        if (d->Texture) {
            EXPECT_GT(d->Texture->width(), 0);
        }
        EXPECT_NE(engine::Assets::Load<engine::Sprite>(pictures[i]), nullptr);
    }
    EXPECT_GE(hard, 2);
    EXPECT_GE(flat, 2);
    EXPECT_GE(small, 1);
}

TEST_F(ContentTemplates, SpikesAndPlateAndEffectsKeepTheirContract) {
    GameObject* spikes = engine::Assets::Load<Prefab>("templates/spikes.json")->root();
    EXPECT_TRUE(spikes->CompareTag("UnDestructible"));
    // The spikes share the height limit of the kinds but are told apart by their tag and by having
    // no Destructible.
    EXPECT_EQ(spikes->GetComponent<Destructible>(), nullptr);
    EXPECT_NE(spikes->GetComponent<engine::Collider>(), nullptr);
    EXPECT_LE(Height(spikes), 0.45f);

    GameObject* plate = engine::Assets::Load<Prefab>("templates/plate.json")->root();
    engine::Transform* point = plate->transform()->Find("Point");
    ASSERT_NE(point, nullptr);
    // The tolerance lets x lie between about 6.02 and 6.12; moving the point further shifts the
    // load away from her hips.
    EXPECT_NEAR(point->localPosition().x, 6.07f, 0.05f) << "the plates run at x = 0 with their load under her hips";
    EXPECT_EQ(plate->GetComponent<engine::Collider>(), nullptr);

    engine::Json controls = ComponentIn("scenes/game.json", "PlayerControls");
    Prefab* fail = engine::Assets::Load<Prefab>(controls["FailEffectPrefab"].get<std::string>());
    EXPECT_NE(fail->root()->GetComponent<AutoDestroy>(), nullptr);
    EXPECT_GE(controls["ForcePower"].get<float>(), 150);
    EXPECT_LE(controls["ForcePower"].get<float>(), 300);

    std::vector<Brastel::Pooling::Pool*> pools = engine::Assets::LoadAll<Brastel::Pooling::Pool>("Pooling");
    // Without this an empty folder would pass, as the loop below would check nothing.
    ASSERT_FALSE(pools.empty());
    for (auto* pool : pools) EXPECT_NE(pool->prefab, nullptr) << pool->assetPath;
}

TEST_F(ContentTemplates, CylinderHasEightTouchableSegments) {
    engine::Json cylinders = ComponentIn("scenes/cylinders.json", "Cilinders");
    GameObject* root = engine::Assets::Load<Prefab>(cylinders["CilinderPrefab"].get<std::string>())->root();
    EXPECT_NE(root->GetComponent<CilinderComponent>(), nullptr);
    // Further children may follow, but the first eight must be the segments, because they are
    // reached by index.
    ASSERT_GE(root->transform()->childCount(), 8);
    for (int s = 0; s < 8; ++s) {
        GameObject* seg = root->transform()->GetChild(s)->gameObject();
        EXPECT_NE(seg->GetComponent<engine::MeshRenderer>(), nullptr) << seg->name();
        auto* c = seg->GetComponent<engine::Collider>();
        ASSERT_NE(c, nullptr) << seg->name();
        EXPECT_FALSE(c->isTrigger);
    }
    EXPECT_EQ(cylinders["AllCilinders"].size(), 6u);
    EXPECT_FLOAT_EQ(cylinders["Step"].get<float>(), 0.14f);
}

}  // namespace
