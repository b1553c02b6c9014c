#include "app/level_tracker.h"

#include "framework/bootstrap.h"

using Brastel::Bootstrap;

namespace {
template <class T>
T* Newest() {
    auto& items = Bootstrap::registry().itemsToInject;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->ptr && it->type == &T::StaticType()) return static_cast<T*>(it->ptr);
    return nullptr;
}
}  // namespace

void LevelTracker::AfterFrame(long long frame, long long sceneLoads) {
    if (sceneLoads != loadsSeen_) {
        // A new scene: the restart after a finished level has happened.
        if (loadsSeen_ >= 0 && finishedThisScene_ && stopAfter_ && finished() >= *stopAfter_) done_ = true;
        loadsSeen_ = sceneLoads;
        finishedThisScene_ = false;
        levelStartFrame_ = frame;
    }
    auto& r = Bootstrap::registry();
    if (finishedThisScene_ || !r.currentState || r.currentState->Type() != Brastel::EGamestate::Finish) return;
    auto* game = Newest<Brastel::GameData>();
    auto* player = Newest<Brastel::PlayerData>();
    if (!game || !player) return;
    finishedThisScene_ = true;
    // A won level has already advanced the record; report the level played.
    int number = game->Fail ? player->Level : player->Level - 1;
    levels_.push_back({number, !game->Fail, frame - levelStartFrame_});
}

engine::Json LevelTracker::Report() const {
    engine::Json a = engine::Json::array();
    for (auto& l : levels_) a.push_back({{"level", l.number}, {"won", l.won}, {"frames", l.frames}});
    return a;
}
