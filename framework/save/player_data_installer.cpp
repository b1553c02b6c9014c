/*
 * Start loads the record, readies its save buffer, queues it for injection and subscribes Save;
 * OnDestroy undoes the subscription. Save writes the same shared object that was queued, so
 * changes made through it are stored. Save dereferences data, so Start has to come first.
 */
#include "framework/save/player_data_installer.h"

#include "framework/bootstrap.h"
#include "framework/save/save_extension.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(PlayerDataInstaller) {
    t.Field("isTesting", &PlayerDataInstaller::isTesting);
    t.Field("playerData", &PlayerDataInstaller::playerData);
    t.Method("Save", &PlayerDataInstaller::Save);
    t.ExecutionOrder(10);
}

void PlayerDataInstaller::Start() {
    data = HandlePlayerData();
    engine::Instance item;
    item.ptr = data.get();
    // The raw pointer alone would not keep the record alive; this shares its ownership.
    item.owner = data;
    item.type = &PlayerData::StaticType();
    auto& r = Bootstrap::registry();
    r.itemsToInject.push_back(std::move(item));
    r.OnSaveEvent.Add(this, &PlayerDataInstaller::Save);
}

std::shared_ptr<PlayerData> PlayerDataInstaller::HandlePlayerData() {
    auto record = std::make_shared<PlayerData>();
    // Loading comes before PrepareSave so the buffer is sized from the loaded values.
    SaveExtension::Override(saveKey, *record);
    SaveExtension::PrepareSave(*record, saveKey);
    return record;
}

void PlayerDataInstaller::OnDestroy() { Bootstrap::registry().OnSaveEvent.Remove(this, &PlayerDataInstaller::Save); }

void PlayerDataInstaller::Save() { SaveExtension::Save(*data, saveKey); }

}  // namespace Brastel
