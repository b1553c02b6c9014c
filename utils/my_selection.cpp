// Nearest and farthest elements, shuffles and indices of extreme values.
#include <limits>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "utils/my.h"

using engine::GameObject;
using engine::Transform;
using engine::Vec3;

namespace {

// Picks list elements by distance or by value and shuffles lists in place. The Closest and Farest
// overloads, whatever their argument order, end in Pick, which measures between positions read
// through PositionOf, so one template serves transforms and game objects alike. The Shuffle
// overloads share ShuffleInPlace, which draws from the engine's random generator. Minimal, Maximal
// and their synonyms go through Extreme and return an index, not a value.
Vec3 PositionOf(const Transform* t) { return t->position(); }
Vec3 PositionOf(const GameObject* g) { return g->transform()->position(); }

template <class T>
void RequireObject(const T* p, const char* fn, const char* what) {
    if (!p) throw std::invalid_argument(std::string("My::") + fn + ": " + what + " is null");
}

// Farthest starts from 0 rather than -infinity, so a list whose elements all
// sit on the target keeps element 0.
template <class T, bool Nearest>
T* Pick(const T* target, const std::vector<T*>& list, int& index, const char* fn) {
    RequireObject(target, fn, "Target");
    // Set before the list is looked at, so an empty list leaves 0 in the caller's index as well as
    // throwing; a null target throws earlier and leaves it untouched.
    index = 0;
    float best = Nearest ? std::numeric_limits<float>::infinity() : 0.0f;
    Vec3 from = PositionOf(target);
    for (size_t i = 0; i < list.size(); ++i) {
        // Checked as the scan reaches each element, so a null late in the list still throws, with
        // index holding the best element so far.
        RequireObject(list[i], fn, "a list element");
        float d = engine::Distance(PositionOf(list[i]), from);
        // Strict comparison keeps the earliest of equals: distances 5, 2, 2 give index 1 for the
        // nearest. The target is not skipped, so if it is in the list itself, its distance of 0
        // can win the nearest search.
        if (Nearest ? d < best : d > best) {
            best = d;
            index = static_cast<int>(i);
        }
    }
    // Has to come before the return, which would otherwise read element 0 of an empty vector.
    if (list.empty()) throw std::out_of_range(std::string("My::") + fn + ": the list is empty");
    return list[static_cast<size_t>(index)];
}

template <class C>
C& ShuffleInPlace(C& list) {
    // Fisher-Yates from the back: the first m elements are still undecided, and each pass fixes
    // position m - 1 with a random one of them. With four elements m runs 4, 3, 2; empty and
    // single-element lists are left alone.
    for (int m = static_cast<int>(list.size()); m > 1; --m) {
        // The draw must stay within 0 to m - 1; r equal to m - 1 is allowed and leaves that
        // element in place.
        int r = engine::Random::Range(0, m);
        auto saved = list[static_cast<size_t>(r)];
        list[static_cast<size_t>(r)] = list[static_cast<size_t>(m - 1)];
        list[static_cast<size_t>(m - 1)] = saved;
    }
    return list;
}

template <class T>
int IndexOf(const std::vector<T>& list, T value) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == value) return static_cast<int>(i);
    // Reached for an empty list, which is how Extreme reports that there is no extreme.
    return -1;
}

template <class T>
int Extreme(const std::vector<T>& list, bool smallest) {
    // Starts at the far end of the type's finite range, so ordinary values replace it. lowest()
    // matters for floats, whose min() is the smallest positive normal value and would beat every
    // negative number.
    T running = smallest ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest();
    for (T v : list)
        if (smallest ? v < running : v > running) running = v;
    // A second pass turns the value into its first position: for {4, 1, 1} the smallest is 1, at
    // index 1.
    return IndexOf(list, running);
}

}  // namespace

Transform* My::Closest(Transform* Target, const std::vector<Transform*>& List) {
    // Needs no initial value: Pick assigns it before reading it, and the result is dropped here.
    int index;
    return Closest(Target, List, index);
}
GameObject* My::Closest(GameObject* Target, const std::vector<GameObject*>& List) {
    int index;
    return Closest(Target, List, index);
}
GameObject* My::Closest(GameObject* Target, const std::vector<GameObject*>& List, int& index) {
    return Pick<GameObject, true>(Target, List, index, "Closest");
}
GameObject* My::Closest(const std::vector<GameObject*>& List, GameObject* Target) { return Closest(Target, List); }
Transform* My::Closest(const std::vector<Transform*>& List, Transform* Target) { return Closest(Target, List); }
Transform* My::Closest(Transform* Target, const std::vector<Transform*>& List, int& index) {
    return Pick<Transform, true>(Target, List, index, "Closest");
}
GameObject* My::Closest(const std::vector<GameObject*>& List, GameObject* Target, int& index) {
    return Closest(Target, List, index);
}
Transform* My::Closest(const std::vector<Transform*>& List, Transform* Target, int& index) {
    return Closest(Target, List, index);
}

Transform* My::Farest(Transform* Target, const std::vector<Transform*>& List) {
    int index;
    return Farest(Target, List, index);
}
Transform* My::Farest(Transform* Target, const std::vector<Transform*>& List, int& index) {
    return Pick<Transform, false>(Target, List, index, "Farest");
}
GameObject* My::Farest(GameObject* Target, const std::vector<GameObject*>& List) {
    int index;
    return Farest(Target, List, index);
}
GameObject* My::Farest(GameObject* Target, const std::vector<GameObject*>& List, int& index) {
    return Pick<GameObject, false>(Target, List, index, "Farest");
}

std::vector<GameObject*>& My::Shuffle(std::vector<GameObject*>& List) { return ShuffleInPlace(List); }
// The span is copied in and out but still refers to the caller's elements, so the new order shows
// in the caller's storage.
std::span<GameObject*> My::Shuffle(std::span<GameObject*> List) { return ShuffleInPlace(List); }
std::vector<int>& My::Shuffle(std::vector<int>& List) { return ShuffleInPlace(List); }
std::span<int> My::Shuffle(std::span<int> List) { return ShuffleInPlace(List); }
std::vector<float>& My::Shuffle(std::vector<float>& List) { return ShuffleInPlace(List); }
std::span<float> My::Shuffle(std::span<float> List) { return ShuffleInPlace(List); }
std::vector<engine::Color>& My::Shuffle(std::vector<engine::Color>& List) { return ShuffleInPlace(List); }
std::span<engine::Color> My::Shuffle(std::span<engine::Color> List) { return ShuffleInPlace(List); }
std::vector<Transform*>& My::Shuffle(std::vector<Transform*>& List) { return ShuffleInPlace(List); }
std::span<Transform*> My::Shuffle(std::span<Transform*> List) { return ShuffleInPlace(List); }
std::vector<engine::Vec2>& My::Shuffle(std::vector<engine::Vec2>& List) { return ShuffleInPlace(List); }
std::span<engine::Vec2> My::Shuffle(std::span<engine::Vec2> List) { return ShuffleInPlace(List); }
std::vector<Vec3>& My::Shuffle(std::vector<Vec3>& List) { return ShuffleInPlace(List); }
std::span<Vec3> My::Shuffle(std::span<Vec3> List) { return ShuffleInPlace(List); }

int My::Minimal(const std::vector<int>& List) { return Extreme(List, true); }
int My::Minimal(const std::vector<float>& List) { return Extreme(List, true); }
int My::Smallest(const std::vector<int>& List) { return Minimal(List); }
int My::Smallest(const std::vector<float>& List) { return Minimal(List); }
int My::Maximal(const std::vector<int>& List) { return Extreme(List, false); }
int My::Maximal(const std::vector<float>& List) { return Extreme(List, false); }
int My::Biggest(const std::vector<int>& List) { return Maximal(List); }
int My::Biggest(const std::vector<float>& List) { return Maximal(List); }
