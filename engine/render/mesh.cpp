#include "engine/render/mesh.h"

#include <algorithm>
#include <memory>

#include "engine/core/log.h"
#include "engine/render/render_service.h"
#include "engine/core/reflection.h"

namespace engine {

namespace {
// The JSON path of the array a problem of ToData is about ("/indices/4").
std::string ArrayOfProblem(const std::string& why) {
    for (const char* array : {"boneIndices", "indices", "normals", "uvs"}) {
        const std::string a = array;
        if (why.rfind(a + "[", 0) == 0) return "/" + a + "/" + why.substr(a.size() + 1, why.find(']') - a.size() - 1);
        if (why.rfind(a + ":", 0) == 0) return "/" + a;
    }
    if (why.rfind("bone indices:", 0) == 0) return "/boneIndices";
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
        m.ToData(&why);
        return {ArrayOfProblem(why), why};
    });
}

Mesh::Mesh() = default;
Mesh::Mesh(const MeshData& data) { SetData(data); }

Mesh::~Mesh() {
    if (MeshHandle h = gpu_.TakeCurrent()) RenderService::Device().DestroyMesh(h);
}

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
        d.indices.push_back(static_cast<uint32_t>(std::max(indices[i], 0)));
    }
    d.boneIndices.reserve(boneIndices.size());
    for (size_t i = 0; i < boneIndices.size(); ++i) {
        if ((boneIndices[i] < 0 || boneIndices[i] > 0xFFFF) && why.empty())
            why = "boneIndices[" + std::to_string(i) + "] = " + std::to_string(boneIndices[i]) + " is out of range";
        d.boneIndices.push_back(static_cast<uint16_t>(std::clamp(boneIndices[i], 0, 0xFFFF)));
    }
    if (why.empty()) why = d.Validate();
    if (why.empty() && d.normals.empty()) d.RecalculateNormals();
    if (error) *error = why;
    return d;
}

void Mesh::Apply() { ++version_; }

void Mesh::RecalculateNormals() {
    std::string error;
    MeshData d = ToData(&error);
    if (!error.empty()) return;
    d.RecalculateNormals();
    normals = d.normals;
    Apply();
}

Aabb Mesh::bounds() const {
    if (boundsVersion_ != version_) {
        bounds_ = {};
        if (!positions.empty()) {
            bounds_ = {positions[0], positions[0]};
            for (const Vec3& p : positions) bounds_.Encapsulate(p);
        }
        boundsVersion_ = version_;
    }
    return bounds_;
}

MeshHandle Mesh::GpuHandle() {
    RenderDevice& device = RenderService::Device();
    const bool have = device.Contains(gpu_.handle);
    if (have && uploadedVersion_ == version_) return gpu_.handle;
    std::string error;
    MeshData d = ToData(&error);
    if (!error.empty()) {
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

Mesh* Mesh::Primitive(PrimitiveType type) {
    // Never freed, like the asset cache: renderers may outlive everything else.
    static Mesh** meshes = new Mesh*[7]{};
    Mesh*& m = meshes[static_cast<int>(type)];
    if (!m) {
        m = new Mesh(MakePrimitive(type));
        m->name = PrimitiveName(type);
    }
    return m;
}

Mesh* Mesh::Find(const std::string& nameOrPath, std::string* error) {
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
        if (error) *error = e.what();
        return nullptr;
    }
}

std::string Mesh::NameProblem(const std::string& nameOrPath) {
    std::string error;
    if (!nameOrPath.empty() && !Find(nameOrPath, &error)) return error;
    return "";
}

}  // namespace engine
