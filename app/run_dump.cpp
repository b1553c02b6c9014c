#include "app/run_dump.h"

#include "framework/bootstrap.h"

using Brastel::Bootstrap;

namespace {

engine::Json Newest(const engine::TypeInfo& type) {
    auto& items = Bootstrap::registry().itemsToInject;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->ptr && it->type == &type) return engine::detail::WriteRecord(it->ptr, type);
    return nullptr;
}

engine::Json StateName(int value) {
    std::string n = engine::EnumName(static_cast<Brastel::EGamestate>(value));
    return n.empty() ? engine::Json(value) : engine::Json(n);
}

}  // namespace

engine::Json BuildRunDump(long long frames) {
    engine::Json j = engine::Json::object();
    auto& r = Bootstrap::registry();
    j["frames"] = frames;
    j["currentState"] = r.currentState ? StateName(static_cast<int>(r.currentState->Type())) : engine::Json(nullptr);
    j["lastState"] = StateName(static_cast<int>(r.lastState));
    j["game"] = Newest(Brastel::GameData::StaticType());
    j["player"] = Newest(Brastel::PlayerData::StaticType());
    return j;
}
