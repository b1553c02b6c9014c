// A headless run that shows nothing decodes no picture and no sound: the
// shipped scene loads and plays its first frames with every texture and
// every sound still in its file's bytes, and a picture read later is decoded
// then.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line_run.h"
#include "engine/audio/audio_clip.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "support/crush_run.h"
#include "support/shipped_scene.h"
#include "framework/registries.h"

namespace {

TEST(AppStartup, AHeadlessRunWithoutAScreenshotDecodesNoPictureAndNoSound) {
    Brastel::ResetRegistries();
    const test_support::ScratchFolder dir("startup");
    Options opt = testing_support::HeadlessAutoplay((dir.dir() / "prefs").string());
    {
        CommandLineRun run(opt);
        ASSERT_EQ(run.Build(CRUSH_SOURCE_DIR "/assets"), 0);
        engine::Runner& r = run.runner();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.Step());
        engine::EngineScope scope(r.engine());
        EXPECT_EQ(engine::Assets::pictureDecodes(), 0u);
        engine::Texture2D* pending = nullptr;
        int textures = 0, sounds = 0;
        for (auto& [path, asset] : r.engine().assets().assets) {
            if (auto* clip = dynamic_cast<engine::AudioClip*>(asset.get())) {
                ++sounds;
                EXPECT_TRUE(clip->waiting()) << path;
                EXPECT_TRUE(clip->samples.empty()) << path;
            }
            auto* t = dynamic_cast<engine::Texture2D*>(asset.get());
            if (auto* sprite = dynamic_cast<engine::Sprite*>(asset.get()))
                t = dynamic_cast<engine::Texture2D*>(sprite->texture.get());
            if (!t) continue;
            ++textures;
            if (t->decodePending() && !pending) pending = t;
        }
        ASSERT_GT(textures, 0) << "the scene loaded no picture";
        EXPECT_GT(sounds, 0) << "the scene loaded no sound";
        ASSERT_NE(pending, nullptr);
        EXPECT_GT(pending->width(), 0);
        pending->GetPixels32();
        EXPECT_EQ(engine::Assets::pictureDecodes(), 1u);
    }
}

}  // namespace
