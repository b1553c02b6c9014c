// Walks over an object's hierarchy: layers, rigid bodies, children by name.
#include <deque>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "utils/my.h"

using engine::GameObject;
using engine::Transform;

void My::SetLayerRecursively(GameObject* obj, int newLayer) {
    if (!obj) throw std::invalid_argument("My::SetLayerRecursively: obj is null");
    // Comes before the first SetLayer. Children receive the same number, so this check cannot fail
    // halfway down the tree.
    if (newLayer < 0 || newLayer > 31)
        throw std::out_of_range("My::SetLayerRecursively: layer " + std::to_string(newLayer) +
                                " is outside 0..31");
    obj->SetLayer(newLayer);
    for (Transform* child : obj->transform()->children()) SetLayerRecursively(child->gameObject(), newLayer);
}

std::vector<engine::Rigidbody*> My::GetRigidBodyRecursively(GameObject* obj) {
    if (!obj) throw std::invalid_argument("My::GetRigidBodyRecursively: obj is null");
    std::vector<engine::Rigidbody*> out;
    // Adding the object's own body before its children's lists is what gives the pre-order. An
    // object without a body adds nothing, but its children are still visited.
    if (auto* body = obj->GetComponent<engine::Rigidbody>()) out.push_back(body);
    for (Transform* child : obj->transform()->children()) {
        std::vector<engine::Rigidbody*> below = GetRigidBodyRecursively(child->gameObject());
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

Transform* My::FindChildByName(Transform* Parent, const std::string& Name) {
    if (!Parent) throw std::invalid_argument("My::FindChildByName: Parent is null");
    // First in, first out gives the level order: with children A and B under Parent, B is tested
    // before any child of A.
    std::deque<Transform*> queue{Parent};
    while (!queue.empty()) {
        Transform* t = queue.front();
        queue.pop_front();
        // The first item taken is `Parent`, so it is returned itself when its name matches.
        if (t->name() == Name) return t;
        queue.insert(queue.end(), t->children().begin(), t->children().end());
    }
    return nullptr;
}

std::vector<Transform*> My::FindChildrenByName(Transform* obj, const std::string& Name) {
    if (!obj) throw std::invalid_argument("My::FindChildrenByName: obj is null");
    std::vector<Transform*> out;
    // Starting at the children leaves `obj` out, since the recursive helper tests the node it is
    // given.
    for (Transform* child : obj->children()) {
        std::vector<Transform*> found = FindChildrenByNameRecursion(child, Name);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::vector<Transform*> My::FindChildrenByNameRecursion(Transform* obj, const std::string& Name) {
    std::vector<Transform*> out;
    // A match does not end the descent: if a matching node has a matching child, both are
    // returned, the parent first. With no match the list is empty.
    if (obj->gameObject()->name() == Name) out.push_back(obj);
    for (Transform* child : obj->children()) {
        std::vector<Transform*> found = FindChildrenByNameRecursion(child, Name);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}
