// The JSON data files of a class (animation clips, meshes, materials, pool
// descriptions; {"class": NAME, ...}), loaded through the asset layer as the
// game loads them: the input is the file's text, at ASSETS/fuzz.json; the
// shipped assets it may name (a pool's template) resolve from the game's
// asset folder. The asset loads, or the one LoadError names the file on one
// line; what loads is then read as the game reads it (a clip sampled over
// its length, a mesh turned into the data a draw uploads), for the
// sanitizers to watch.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/render/mesh.h"
#include "fuzz_contract.h"
#include "fuzz_setup.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFile = "fuzz.json";
fs::path scratch;

void Use(engine::Object& asset) {
    if (auto* clip = dynamic_cast<engine::AnimationClip*>(&asset)) {
        const float length = clip->Length();
        for (const engine::ClipCurve& curve : clip->curves) {
            float out[4];
            for (float t : {-1.0f, 0.0f, length * 0.5f, length, length + 1}) curve.Evaluate(t, out);
        }
    } else if (auto* mesh = dynamic_cast<engine::Mesh*>(&asset)) {
        std::string error;
        mesh->ToData(&error);
        if (!error.empty()) fuzz::ExpectOneLine(error);
        mesh->bounds();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    setenv("CRUSH_NO_GL", "1", 1);
    scratch = fuzz::MakeScratch("crush-asset-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(scratch / kFile, std::ios::binary | std::ios::trunc) << text;
    engine::Engine eng;
    engine::Assets::SetRoot(scratch.string());
    engine::Assets::AddSearchRoot(CRUSH_ASSETS_DIR);
    engine::Prefs::OpenMemory();
    try {
        engine::Object* asset = engine::Assets::Load<engine::Object>(kFile);
        if (!asset) fuzz::Broken("a file loaded as nothing", text);
        Use(*asset);
    } catch (const engine::LoadError& e) {
        fuzz::ExpectFileError(e.what(), kFile);
    }
    return 0;
}
