#include "app/level_tracker.h"

#include "app/board_view.h"

void LevelTracker::AfterFrame(long long frame, long long sceneLoads) {
    if (sceneLoads != loadsSeen_) {
        // A new scene: the restart after a finished level has happened.
        if (loadsSeen_ >= 0 && finishedThisScene_ && stopAfter_ && finished() >= *stopAfter_) done_ = true;
        loadsSeen_ = sceneLoads;
        finishedThisScene_ = false;
        // Room for this level's line, made in the load's frame rather than
        // at the level's end.
        if (levels_.size() == levels_.capacity()) levels_.reserve(2 * levels_.size() + 16);
        levelStartFrame_ = frame;
    }
    if (finishedThisScene_ || board_view::CurrentState() != Brastel::EGamestate::Finish) return;
    auto* game = board_view::Newest<Brastel::GameData>();
    auto* player = board_view::Newest<Brastel::PlayerData>();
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
