// The JSON data files of a class (animation clips, meshes, materials, pool
// descriptions; {"class": NAME, ...}), loaded through the asset layer as the
// game loads them: the input is the file's text, at ASSETS/fuzz.json; the
// shipped assets it may name (a pool's template) resolve from the game's
// asset folder. The asset loads, or the one LoadError names the file on one
// line; what loads is then read as the game reads it (a clip sampled over
// its length, a mesh turned into the data a draw uploads), for the
// sanitizers to watch. A mesh or a clip, which a quick reader may have read
// without the JSON document, must come out as the general reader (the
// document and the reflected fields) makes it from the same text.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene_loader.h"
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

template <class V>
bool SameBits(const std::vector<V>& a, const std::vector<V>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(V)) == 0);
}

bool SameAsTheGeneralReader(const engine::Object& asset, const std::string& text) {
    const auto* mesh = dynamic_cast<const engine::Mesh*>(&asset);
    const auto* clip = dynamic_cast<const engine::AnimationClip*>(&asset);
    if (!mesh && !clip) return true;
    engine::Json j = engine::SceneLoader::ParseJson(text, kFile);
    engine::LoadContext ctx(kFile);
    if (mesh) {
        engine::Mesh m;
        engine::SceneLoader::ReadFields(&m, engine::Mesh::StaticType(), j, ctx, "", {"class"});
        return m.name == mesh->name && SameBits(m.positions, mesh->positions) && SameBits(m.normals, mesh->normals) &&
               SameBits(m.uvs, mesh->uvs) && SameBits(m.indices, mesh->indices) &&
               SameBits(m.boneIndices, mesh->boneIndices);
    }
    engine::AnimationClip c;
    engine::SceneLoader::ReadFields(&c, engine::AnimationClip::StaticType(), j, ctx, "", {"class"});
    return c.name == clip->name && c.length == clip->length && c.curves == clip->curves;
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
    fuzz::WriteInput(scratch, kFile, text);
    engine::Engine eng;
    fuzz::ReadAssetsFrom(scratch);
    engine::Prefs::OpenMemory();
    try {
        engine::Object* asset = engine::Assets::Load<engine::Object>(kFile);
        if (!asset) fuzz::Broken("a file loaded as nothing", text);
        bool same = false;
        try {
            same = SameAsTheGeneralReader(*asset, text);
        } catch (const engine::LoadError& e) {
            fuzz::Broken(std::string("loaded, though the general reader says ") + e.what(), text);
        }
        if (!same) fuzz::Broken("loaded otherwise than the general reader reads it", text);
        Use(*asset);
    } catch (const engine::LoadError& e) {
        fuzz::ExpectFileError(e.what(), kFile);
    }
    return 0;
}
