// Sound costs the game pays: decoding the sound files when the scene first
// loads them, and the sound module's frame with the music and a burst of
// effects playing (no device: the bookkeeping every run does).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_module.h"
#include "engine/core/engine.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"

namespace {

std::vector<std::pair<std::string, std::vector<unsigned char>>> SoundFiles() {
    std::vector<std::pair<std::string, std::vector<unsigned char>>> out;
    for (const auto& e : std::filesystem::directory_iterator(CRUSH_SOURCE_DIR "/assets/sounds")) {
        std::ifstream in(e.path(), std::ios::binary);
        out.emplace_back(e.path().filename().string(),
                         std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return out;
}

void BM_AudioDecodeAllSounds(benchmark::State& st) {
    auto files = SoundFiles();
    size_t pcm = 0;
    for (auto _ : st) {
        pcm = 0;
        for (auto& [name, bytes] : files) {
            auto clip = engine::AudioClip::Decode(bytes, name);
            pcm += clip->samples.size() * sizeof(int16_t);
            benchmark::DoNotOptimize(clip);
        }
    }
    st.counters["files"] = static_cast<double>(files.size());
    st.counters["decoded_bytes"] = static_cast<double>(pcm);
}
BENCHMARK(BM_AudioDecodeAllSounds)->Unit(benchmark::kMillisecond);

void BM_AudioModuleFrame(benchmark::State& st) {
    // The engine first: preferences and the clock are its own.
    engine::Engine eng;
    engine::EngineScope scope(eng);
    engine::Prefs::OpenMemory();
    auto* audio = engine::AudioModule::Install(eng);
    engine::AudioClip music, pop;
    music.sampleRate = pop.sampleRate = 22050;
    music.samples.assign(22050 * 8, 0);
    pop.samples.assign(22050 / 4, 0);
    audio->Play(&music, 0.45f, 1, true, true, nullptr);
    int frame = 0;
    for (auto _ : st) {
        // An effect every few frames, as in busy play.
        if (++frame % 4 == 0) audio->PlayOneShot(&pop, 0.9f, 1, 0.08f);
        eng.clock().BeginFrame(1.0f / 60);
        audio->AfterUpdate(1.0f / 60);
        if (audio->played().size() > 512) audio->ClearRecord();
    }
}
BENCHMARK(BM_AudioModuleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
