/*
 * Keeps a mesh's arrays on the CPU and turns them into checked MeshData for the load check, for
 * computed normals and for the upload to the render device. A version counter ties this together:
 * Apply raises it, and bounds() and GpuHandle() compare it with the version they last worked from,
 * so direct edits go unnoticed until Apply is called. Files come in through a quick reader, which
 * gives up on input it doesn't expect. Primitives are made once per engine, and Find chooses
 * between them and asset files.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/json_quick.h"
#include "engine/core/log.h"
#include "engine/render/render_service.h"
#include "engine/core/reflection.h"

namespace engine {

namespace {
// The JSON path of the array a problem of ToData is about ("/indices/4").
std::string ArrayOfProblem(const std::string& why) {
    // Relies on the wording of ToData's messages: the array name must open the text, followed by
    // '[' or ':'. Since the match is at position 0, "boneIndices[2]" can't be taken for "indices".
    for (const char* array : {"boneIndices", "indices", "normals", "uvs"}) {
        const std::string a = array;
        // For "indices[4] is negative" the name has 7 letters and ']' is at 9, so one character
        // from position 8 is taken and the path is "/indices/4".
        if (why.rfind(a + "[", 0) == 0) return "/" + a + "/" + why.substr(a.size() + 1, why.find(']') - a.size() - 1);
        if (why.rfind(a + ":", 0) == 0) return "/" + a;
    }
    if (why.rfind("bone indices:", 0) == 0) return "/boneIndices";
    // An empty `why` (no problem) ends here too, as does a message about an array not listed
    // above.
    return "";
}
}  // namespace

ENGINE_REGISTER(Mesh) {
    t.Field("name", &Mesh::name);
    t.Field("positions", &Mesh::positions);
    t.Field("normals", &Mesh::normals);
    t.Field("uvs", &Mesh::uvs);
    t.Field("indices", &Mesh::indices);
    t.Field("boneIndices", &Mesh::boneIndices);
    // A mesh file that can't be drawn is refused when it is loaded, headless
    // too, not when a frame first draws it.
    t.Check([](const Mesh& m) -> ValueProblem {
        std::string why;
        // The returned data is dropped; the call is made for its message, which stays empty when
        // the arrays can be used.
        m.ToData(&why);
        return {ArrayOfProblem(why), why};
    });
}

namespace {

using json_quick::Cursor;

// [[x, y, z], ...] or [[u, v], ...] into `out`.
template <size_t N, class V>
bool ReadVectors(Cursor& c, std::vector<V>& out) {
    out.clear();
    if (!c.Take('[')) return false;
    // An empty array is accepted here, because the loop below wants at least one vector. That also
    // makes a comma before the closing bracket fail.
    if (c.Take(']')) return true;
    do {
        float f[N];
        if (!c.Take('[')) return false;
        // Exactly N numbers are needed: with N = 3, [1, 2] fails at the missing comma and [1, 2,
        // 3, 4] at the closing bracket.
        for (size_t i = 0; i < N; ++i)
            if ((i > 0 && !c.Take(',')) || !c.Float(f[i])) return false;
        if (!c.Take(']')) return false;
        if constexpr (N == 3) out.push_back({f[0], f[1], f[2]});
        else out.push_back({f[0], f[1]});
    } while (c.Take(','));
    return c.Take(']');
}

// Same grammar as ReadVectors with plain integers. Ranges aren't checked here; ToData does that
// for whichever reader filled the arrays.
bool ReadInts(Cursor& c, std::vector<int>& out) {
    out.clear();
    if (!c.Take('[')) return false;
    if (c.Take(']')) return true;
    do {
        int v = 0;
        if (!c.Int(v)) return false;
        out.push_back(v);
    } while (c.Take(','));
    return c.Take(']');
}

// A mesh file as its writers write it, read without a JSON document: the
// general reader spends most of a start on the character's tens of
// thousands of numbers. Anything else in the file leaves it to that reader.
std::unique_ptr<Object> QuickReadMesh(std::string_view text) {
    Cursor c(text);
    auto m = std::make_unique<Mesh>();
    const bool read = c.AssetFile("Mesh", m->name, [&](std::string_view key) {
        if (key == "positions") return ReadVectors<3>(c, m->positions);
        if (key == "normals") return ReadVectors<3>(c, m->normals);
        if (key == "uvs") return ReadVectors<2>(c, m->uvs);
        if (key == "indices") return ReadInts(c, m->indices);
        if (key == "boneIndices") return ReadInts(c, m->boneIndices);
        return false;
    });
    if (!read) return nullptr;
    // No Apply is needed: a new Mesh has version_ 1 while its uploaded and bounds versions are 0,
    // so both are worked out at first use.
    return m;
}

// The lambda gives the registration a place to run during static initialisation; the bool itself
// carries no information.
const bool quickReaderRegistered = [] {
    Assets::RegisterJsonReader("Mesh", QuickReadMesh);
    return true;
}();

}  // namespace

Mesh::Mesh() = default;
Mesh::Mesh(const MeshData& data) { SetData(data); }

Mesh::~Mesh() {
    // A null handle from TakeCurrent skips the line's second half, so the device isn't asked for
    // when there is nothing to destroy.
    if (MeshHandle h = gpu_.TakeCurrent()) RenderService::Device().DestroyMesh(h);
}

// Replaces all five arrays but leaves `name` alone. Indices become signed here, so one above
// 2147483647 turns negative and is then reported by ToData.
void Mesh::SetData(const MeshData& d) {
    positions = d.positions;
    normals = d.normals;
    uvs = d.uvs;
    indices.assign(d.indices.begin(), d.indices.end());
    boneIndices.assign(d.boneIndices.begin(), d.boneIndices.end());
    Apply();
}

MeshData Mesh::ToData(std::string* error) const {
    MeshData d;
    d.positions = positions;
    d.normals = normals;
    d.uvs = uvs;
    std::string why;
    d.indices.reserve(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 && why.empty()) why = "indices[" + std::to_string(i) + "] is negative";
        // Clamped so that the conversion to unsigned can't wrap: {0, -1, 2} becomes {0, 0, 2} with
        // the message "indices[1] is negative". The data is returned even then, so callers must
        // look at the message before using it.
        d.indices.push_back(static_cast<uint32_t>(std::max(indices[i], 0)));
    }
    d.boneIndices.reserve(boneIndices.size());
    for (size_t i = 0; i < boneIndices.size(); ++i) {
        if ((boneIndices[i] < 0 || boneIndices[i] > 0xFFFF) && why.empty())
            why = "boneIndices[" + std::to_string(i) + "] = " + std::to_string(boneIndices[i]) + " is out of range";
        d.boneIndices.push_back(static_cast<uint16_t>(std::clamp(boneIndices[i], 0, 0xFFFF)));
    }
    // Runs only if the checks above found nothing, since the clamped copy could pass Validate
    // although the source arrays are wrong. The first problem found is the one reported.
    if (why.empty()) why = d.Validate();
    // Fills in the copy, not the member, so `normals` stays empty and later position edits get
    // fresh normals. It comes after Validate because the computation follows the indices into the
    // positions.
    if (why.empty() && d.normals.empty()) d.RecalculateNormals();
    if (error) *error = why;
    return d;
}

// One step outdates the cached bounds and the GPU copy together, and lets GpuHandle report a
// problem again.
void Mesh::Apply() { ++version_; }

void Mesh::RecalculateNormals() {
    std::string error;
    MeshData d = ToData(&error);
    if (!error.empty()) return;
    // Needed although ToData computes missing normals: it keeps those that exist, and here they
    // are to be replaced. With unusable arrays the method has already returned, changing nothing.
    d.RecalculateNormals();
    normals = d.normals;
    Apply();
}

Aabb Mesh::bounds() const {
    if (boundsVersion_ != version_) {
        bounds_ = {};
        if (!positions.empty()) {
            // Starts from the first position, not from the origin: x values 5 and 7 give a box
            // from 5 to 7, not from 0 to 7. Without positions the default Aabb stays.
            bounds_ = {positions[0], positions[0]};
            for (const Vec3& p : positions) bounds_.Encapsulate(p);
        }
        boundsVersion_ = version_;
    }
    return bounds_;
}

MeshHandle Mesh::GpuHandle() {
    RenderDevice& device = RenderService::Device();
    // False before the first upload and after the device was replaced; in both cases the mesh is
    // created anew below, even if its version hasn't changed.
    const bool have = device.Contains(gpu_.handle);
    if (have && uploadedVersion_ == version_) return gpu_.handle;
    std::string error;
    MeshData d = ToData(&error);
    if (!error.empty()) {
        // One log line per version, as this may be asked for every frame. If an Apply takes
        // version_ from 1 to 2 with bad arrays, version 2 is logged once and gives null each time;
        // a repair and another Apply make it 3, which uploads.
        if (reportedVersion_ != version_) {
            Log::Error((assetPath.empty() ? "mesh '" + name + "'" : assetPath) + ": " + error);
            reportedVersion_ = version_;
        }
        return {};
    }
    if (have)
        device.UpdateMesh(gpu_.handle, d);
    else
        gpu_.Set(device.CreateMesh(d));
    uploadedVersion_ = version_;
    return gpu_.handle;
}

namespace {
// One engine's primitive meshes, each made when first asked for. The service
// makes sure of the engine's render state first, so it goes before the
// device and the meshes can give their GPU copies back to it.
struct PrimitiveMeshes final : EngineService {
    explicit PrimitiveMeshes(Engine& engine) { RenderService::Existing(engine); }
    // Indexed by the enum value, so Quad must stay the last enumerator: its value 6 gives 7 slots.
    std::unique_ptr<Mesh> meshes[static_cast<int>(PrimitiveType::Quad) + 1];
};
}  // namespace

Mesh* Mesh::Primitive(PrimitiveType type) {
    // A reference to the engine's own slot, so the mesh made below is kept there for the next
    // call.
    std::unique_ptr<Mesh>& m =
        Engine::CurrentFor("Mesh::Primitive").Service<PrimitiveMeshes>().meshes[static_cast<int>(type)];
    if (!m) {
        m = std::make_unique<Mesh>(MakePrimitive(type));
        // A primitive has no asset path, so this name is what GpuHandle would log.
        m->name = PrimitiveName(type);
    }
    return m.get();
}

Mesh* Mesh::Find(const std::string& nameOrPath, std::string* error) {
    // Primitive names win over files and are tried first, so they need no file access. "Box" ends
    // here, "bx" fails below for having no dot, and "meshes/plate.json" goes on to the loader.
    if (auto type = ParsePrimitive(nameOrPath)) return Primitive(*type);
    if (nameOrPath.empty()) {
        if (error) *error = "no mesh given";
        return nullptr;
    }
    if (nameOrPath.find('.') == std::string::npos) {
        if (error)
            *error = "'" + nameOrPath +
                     "' is no primitive (box, sphere, cylinder, capsule, cone, plane, quad) and no mesh file";
        return nullptr;
    }
    try {
        Mesh* m = Assets::Load<Mesh>(nameOrPath);
        if (!m && error) *error = nameOrPath + ": is not a mesh";
        return m;
    } catch (const LoadError& e) {
        // Load failures become text for the caller; other exceptions, such as the one for a
        // missing engine, pass through.
        if (error) *error = e.what();
        return nullptr;
    }
}

std::string Mesh::NameProblem(const std::string& nameOrPath) {
    std::string error;
    // Find treats an empty name as an error, but a component may leave its mesh unset, so that
    // case is let through first.
    if (!nameOrPath.empty() && !Find(nameOrPath, &error)) return error;
    return "";
}

}  // namespace engine
