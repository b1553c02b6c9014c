/*
 * Writes the newest game and player records as JSON through their type information, either at once
 * with the frame count and state names, or through a returned function that looks the records up
 * afresh on each call.
 */
#include "app/run_dump.h"

#include "app/board_view.h"

namespace {
engine::Json Record(const engine::TypeInfo& type) {
    const void* r = board_view::NewestRecord(type);
    // Without a record the result is JSON null, so its key still appears.
    return r ? engine::detail::WriteRecord(r, type) : engine::Json(nullptr);
}
}  // namespace

engine::Json BuildRunDump(long long frames) {
    engine::Json j = engine::Json::object();
    j["frames"] = frames;
    j["currentState"] = board_view::CurrentStateName();
    j["lastState"] = board_view::LastStateName();
    j["game"] = Record(Brastel::GameData::StaticType());
    j["player"] = Record(Brastel::PlayerData::StaticType());
    return j;
}

engine::StateRecords GameRecords() {
    return [] {
        return std::vector<std::pair<std::string, engine::Json>>{
            {"GameData", Record(Brastel::GameData::StaticType())},
            {"PlayerData", Record(Brastel::PlayerData::StaticType())}};
    };
}
