// Turns a draw list into passes: cameras in depth order with their visible
// meshes batched by material (or by the state that sharing materials have in
// common) and mesh, and a shadow map fitted to what the main camera sees.
#include <algorithm>
#include <cmath>

#include "engine/render/frustum.h"
#include "engine/render/internal/frame_plan.h"
#include "engine/render/internal/shaders.h"

namespace engine::render_internal {

void FramePlan::Clear() {
    width = height = 0;
    sceneWidth = sceneHeight = 0;
    sceneOffscreen = false;
    hasLight = false;
    light = {};
    bones = nullptr;
    instances.clear();
    // The batch lists keep their memory for the next frame's cameras.
    std::vector<DrawBatch> casters = std::move(shadow.casters);
    casters.clear();
    shadow = {};
    shadow.casters = std::move(casters);
    for (PlannedCamera& c : cameras)
        for (auto* l : {&c.opaque, &c.transparent}) {
            l->clear();
            spareBatches.push_back(std::move(*l));
        }
    cameras.clear();
    screenNeedsClear = true;
    uiVertices.clear();
    uiBatches.clear();
    stats = {};
}

int FramePlan::DrawCallCount() const {
    size_t n = shadow.active ? shadow.casters.size() : 0;
    for (const PlannedCamera& c : cameras) n += c.opaque.size() + c.transparent.size();
    return static_cast<int>(n + uiBatches.size() + (sceneOffscreen ? 1 : 0));
}

void NormalMatrix(const Mat4& m, float out[9]) {
    // Cofactors of the upper 3x3: the inverse transpose times the determinant.
    // Its sign is put right so mirrored models keep outward normals; the shader
    // normalises away the scale.
    auto a = [&](int r, int c) { return m.at(r, c); };
    float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    float c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    float c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    float c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    float c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    float c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    float c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    float s = det < 0 ? -1.0f : 1.0f;
    // Column-major: out[col * 3 + row] = inverse-transpose(row, col) = cofactor(row, col).
    float cof[3][3] = {{c00, c01, c02}, {c10, c11, c12}, {c20, c21, c22}};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out[col * 3 + row] = cof[row][col] * s;
}

Mat4 CameraProjection(const CameraDesc& c, float aspect) {
    float nearClip = std::max(c.nearClip, 1e-4f);
    float farClip = std::max(c.farClip, nearClip + 1e-3f);
    if (c.orthographic) return Mat4::Orthographic(std::max(c.orthographicSize, 1e-4f), aspect, nearClip, farClip);
    return Mat4::Perspective(std::clamp(c.fieldOfView, 0.01f, 179.0f), aspect, nearClip, farClip);
}

namespace {

struct Resolved {
    const MeshDraw* draw;
    const MeshRecord* mesh;
    const MaterialDesc* material;
    Aabb world;
    bool skinned;
    bool transparent;
    // Draws of one mesh with equal keys may be one batch: the material's own
    // key, or for a sharing material the key of its group (that of one of
    // its members, so no other material has it).
    uint64_t batchKey = 0;
};

// The state that materials sharing batches have in common (what the draw
// call sets itself rather than each instance), and the group's key: that of
// the first of its materials met in the frame.
struct SharedGroup {
    const MaterialDesc* state;
    TextureHandle mainTexture;
    uint64_t key;
};

// An opaque batch while a camera's pass is gathered: its draws as a list
// through GatherItem::next, and the box around them all.
struct GatherItem {
    const Resolved* draw;
    int32_t next;
};
struct GatheredBatch {
    const Resolved* first;
    Aabb box;
    int32_t firstItem, lastItem;
    // What a draw must have to join (of the first draw, kept at hand).
    uint64_t meshKey, batchKey;
    bool receiveShadows, single;
};

// Lists the planner fills every frame, kept so that a frame allocates nothing.
struct PlannerScratch {
    std::vector<Resolved> draws;
    std::vector<SharedGroup> groups;
    const MaterialDesc* lastShared = nullptr;  // the material of the last sharing draw, and its group's key
    uint64_t lastSharedKey = 0;
    std::vector<const CameraDesc*> cams;
    std::vector<const Resolved*> order, opaque, transparent;
    std::vector<GatherItem> items;
    std::vector<GatheredBatch> gathered;
};
PlannerScratch& plannerScratch() {
    thread_local PlannerScratch s;
    return s;
}

// A stable sort without the stable sort's buffer: the lists hold pointers
// into arrays in their original order, so equal keys fall back on the address.
template <class T, class Less>
void SortKeepingOrder(std::vector<const T*>& v, Less less) {
    std::sort(v.begin(), v.end(), [&](const T* a, const T* b) { return less(a, b) || (!less(b, a) && a < b); });
}

std::vector<DrawBatch> SpareBatchList(FramePlan& plan) {
    if (plan.spareBatches.empty()) return {};
    std::vector<DrawBatch> l = std::move(plan.spareBatches.back());
    plan.spareBatches.pop_back();
    return l;
}

void PushInstance(FramePlan& plan, const Mat4& model, const MaterialDesc& material) {
    InstanceData d;
    std::copy(model.m, model.m + 16, d.model);
    NormalMatrix(model, d.normal);
    d.color[0] = material.color.r;
    d.color[1] = material.color.g;
    d.color[2] = material.color.b;
    d.color[3] = material.color.a;
    d.rim = material.rim;
    plan.instances.push_back(d);
}

bool SameSharedState(const MaterialDesc& m, TextureHandle mainTexture, const SharedGroup& g) {
    const MaterialDesc& s = *g.state;
    return m.shading == s.shading && m.blend == s.blend && m.doubleSided == s.doubleSided &&
           mainTexture == g.mainTexture && m.textureScale == s.textureScale && m.textureOffset == s.textureOffset;
}

// The batch key of a draw with `material` (whose handle's key is `key`):
// sharing materials fall into groups of one state.
uint64_t BatchKey(PlannerScratch& s, const MaterialDesc* material, uint64_t key) {
    if (!material->shareBatch) return key;
    if (material == s.lastShared) return s.lastSharedKey;
    const TextureHandle tex = material->Texture(kMainTexture);
    uint64_t groupKey = key;
    bool found = false;
    for (const SharedGroup& g : s.groups)
        if (SameSharedState(*material, tex, g)) {
            groupKey = g.key;
            found = true;
            break;
        }
    if (!found) s.groups.push_back({material, tex, key});
    s.lastShared = material;
    s.lastSharedKey = groupKey;
    return groupKey;
}

// Consecutive draws with the same mesh and batch key (and shadow flag) become
// one instanced batch; skinned draws stay single.
void AppendBatches(FramePlan& plan, const std::vector<const Resolved*>& order, std::vector<DrawBatch>& out,
                   bool ignoreMaterial) {
    uint64_t lastKey = 0;
    for (const Resolved* r : order) {
        const MeshDraw& d = *r->draw;
        bool extend = !out.empty() && !r->skinned && out.back().firstBone < 0 && out.back().mesh == d.mesh &&
                      (ignoreMaterial || (lastKey == r->batchKey && out.back().receiveShadows == d.receiveShadows));
        lastKey = r->batchKey;
        if (!extend) {
            DrawBatch b;
            b.mesh = d.mesh;
            b.material = d.material;
            b.firstInstance = static_cast<uint32_t>(plan.instances.size());
            b.receiveShadows = d.receiveShadows;
            if (r->skinned) {
                b.firstBone = d.firstBone;
                b.boneCount = d.boneCount;
            }
            out.push_back(b);
        }
        PushInstance(plan, r->skinned ? Mat4::Identity() : d.model, *r->material);
        ++out.back().instanceCount;
    }
}

// By program (skinned or not), then by material, then by mesh: what a batch
// shares with the next stays bound. Opaque meshes that meet at the same depth
// show the one drawn last, so this order is also what the picture is made
// of: reordering by anything else (a material's texture first, say) moves a
// few such pixels for the one bind it saves. GatherOpaque keeps to it
// wherever it could show.
bool BatchOrder(const Resolved* a, const Resolved* b, bool byMaterial) {
    if (a->skinned != b->skinned) return a->skinned < b->skinned;
    if (byMaterial && a->draw->material.Key() != b->draw->material.Key())
        return a->draw->material.Key() < b->draw->material.Key();
    if (a->draw->mesh.Key() != b->draw->mesh.Key()) return a->draw->mesh.Key() < b->draw->mesh.Key();
    return byMaterial && a->draw->receiveShadows < b->draw->receiveShadows;
}

// How far apart two boxes may be and still hold fragments of the same
// pixel at the same depth, seen from `distance`: the depth buffer's step
// there (24 bits; perspective steps grow with the square of the distance),
// with room for the GPU's rounding of positions and the boxes' own.
float TieMargin(const CameraDesc& cam, float distance) {
    const float nearClip = std::max(cam.nearClip, 1e-4f);
    const float step = (cam.orthographic ? std::max(cam.farClip - nearClip, 1.0f) : distance * distance / nearClip) /
                       float(1 << 24);
    return 16 * step + 1e-3f * (1 + distance);
}

bool Touches(const Aabb& a, const Aabb& b, float margin) {
    return a.min.x <= b.max.x + margin && b.min.x <= a.max.x + margin && a.min.y <= b.max.y + margin &&
           b.min.y <= a.max.y + margin && a.min.z <= b.max.z + margin && b.min.z <= a.max.z + margin;
}

// Whether any draw of a batch's list comes near `box` (the batch's own box
// says only where to look).
bool TouchesAny(const std::vector<GatherItem>& items, int32_t first, const Aabb& box, float margin) {
    for (int32_t i = first; i >= 0; i = items[size_t(i)].next)
        if (Touches(items[size_t(i)].draw->world, box, margin)) return true;
    return false;
}

bool Joins(const GatheredBatch& batch, const Resolved& r) {
    return !batch.single && !r.skinned && batch.meshKey == r.draw->mesh.Key() && batch.batchKey == r.batchKey &&
           batch.receiveShadows == r.draw->receiveShadows;
}

// The opaque draws (in BatchOrder) as batches of one mesh and batch key. A
// draw joins the latest batch it may share when nothing drawn after that
// batch comes near it: opaque draws that share no point can be drawn in
// either order (the depth test alone decides between them, and a tie needs
// a shared point), so the picture is the one drawn in BatchOrder. Otherwise
// it starts a new batch at the end.
void GatherOpaque(FramePlan& plan, const PlannedCamera& cam, const std::vector<const Resolved*>& order,
                  std::vector<DrawBatch>& out) {
    PlannerScratch& s = plannerScratch();
    std::vector<GatherItem>& items = s.items;
    std::vector<GatheredBatch>& g = s.gathered;
    items.clear();
    g.clear();
    for (const Resolved* r : order) {
        const int32_t i = static_cast<int32_t>(items.size());
        items.push_back({r, -1});
        // Sorted, a material's draws of one mesh come together: only a
        // sharing one can have a batch to join further back.
        size_t into = g.size();
        if (!r->material->shareBatch) {
            if (!g.empty() && Joins(g.back(), *r)) into = g.size() - 1;
        } else {
            const float distance = (r->world.Center() - cam.desc.position).Length() + r->world.Extents().Length();
            const float margin = TieMargin(cam.desc, distance);
            for (size_t k = g.size(); k-- > 0;) {
                if (Joins(g[k], *r)) {
                    into = k;
                    break;
                }
                if (Touches(g[k].box, r->world, margin) && TouchesAny(items, g[k].firstItem, r->world, margin)) break;
            }
        }
        if (into == g.size()) {
            g.push_back({r, r->world, i, i, r->draw->mesh.Key(), r->batchKey, r->draw->receiveShadows, r->skinned});
        } else {
            items[size_t(g[into].lastItem)].next = i;
            g[into].lastItem = i;
            g[into].box.Encapsulate(r->world);
        }
    }
    for (const GatheredBatch& b : g) {
        const MeshDraw& d = *b.first->draw;
        DrawBatch batch;
        batch.mesh = d.mesh;
        batch.material = d.material;
        batch.firstInstance = static_cast<uint32_t>(plan.instances.size());
        batch.receiveShadows = d.receiveShadows;
        if (b.first->skinned) {
            batch.firstBone = d.firstBone;
            batch.boneCount = d.boneCount;
        }
        for (int32_t i = b.firstItem; i >= 0; i = items[size_t(i)].next) {
            const Resolved* r = items[size_t(i)].draw;
            PushInstance(plan, r->skinned ? Mat4::Identity() : r->draw->model, *r->material);
            ++batch.instanceCount;
        }
        out.push_back(batch);
    }
}

Aabb SkinnedBounds(const MeshRecord& mesh, const std::vector<Mat4>& bones, int first, int count) {
    // Every vertex lies inside the bind-pose box moved by its bone, so the
    // union of those boxes holds the posed mesh.
    Aabb out = mesh.info.bounds.Transformed(bones[size_t(first)]);
    for (int i = 1; i < count; ++i) out.Encapsulate(mesh.info.bounds.Transformed(bones[size_t(first + i)]));
    return out;
}

Aabb Union(Aabb a, const Aabb& b) {
    a.Encapsulate(b);
    return a;
}

Mat4 OffCentreOrtho(float l, float r, float b, float t, float n, float f) {
    Mat4 m;
    m.at(0, 0) = 2 / (r - l);
    m.at(1, 1) = 2 / (t - b);
    m.at(2, 2) = 2 / (f - n);
    m.at(0, 3) = -(r + l) / (r - l);
    m.at(1, 3) = -(t + b) / (t - b);
    m.at(2, 3) = -(f + n) / (f - n);
    return m;
}

void PlanShadow(const std::vector<Resolved>& draws, const PlannedCamera& cam, const LightDesc& light,
                int mapSize, FramePlan& plan) {
    Vec3 dir = light.direction.Normalized();
    if (dir.SqrLength() == 0) return;
    Quat rot = Quat::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Mat4 lightView = Mat4::View({0, 0, 0}, rot);

    // The part of the main camera's view that can show shadows.
    CameraDesc slice = cam.desc;
    slice.farClip = std::min(slice.farClip, std::max(light.shadowDistance, slice.nearClip + 0.01f));
    float aspect = float(std::max(cam.viewportWidth, 1)) / float(std::max(cam.viewportHeight, 1));
    Mat4 sliceInv = (CameraProjection(slice, aspect) * cam.view).Inverse();
    Aabb receivers;
    for (int i = 0; i < 8; ++i) {
        Vec3 ndc{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        Vec3 p = lightView.MultiplyPoint(sliceInv.MultiplyPoint(ndc));
        if (i == 0)
            receivers = {p, p};
        else
            receivers.Encapsulate(p);
    }

    bool anyCaster = false, anyOpaque = false;
    Aabb casters, opaque;
    for (const Resolved& r : draws) {
        if (r.transparent || !(cam.desc.cullingMask & (1u << (r.draw->layer & 31)))) continue;
        Aabb b = r.world.Transformed(lightView);
        opaque = anyOpaque ? Union(opaque, b) : b;
        anyOpaque = true;
        if (!r.draw->castShadows) continue;
        casters = anyCaster ? Union(casters, b) : b;
        anyCaster = true;
    }
    if (!anyCaster) return;
    float l = std::max(receivers.min.x, casters.min.x), r = std::min(receivers.max.x, casters.max.x);
    float b = std::max(receivers.min.y, casters.min.y), t = std::min(receivers.max.y, casters.max.y);
    if (l >= r || b >= t) return;
    // Whole texels only, so the map does not crawl as the camera moves.
    float texel = std::max(r - l, t - b) / float(mapSize);
    texel = std::max(texel, 1e-4f);
    l = std::floor(l / texel) * texel;
    b = std::floor(b / texel) * texel;
    r = l + texel * mapSize;
    t = b + texel * mapSize;
    float margin = 0.05f * std::max(opaque.max.z - opaque.min.z, 1.0f);
    float n = opaque.min.z - margin, f = opaque.max.z + margin;

    PlannedShadow& s = plan.shadow;
    s.viewProjection = OffCentreOrtho(l, r, b, t, n, f) * lightView;
    s.towardsLight = -dir;
    s.texelWorld = texel;
    Frustum volume = Frustum::FromMatrix(s.viewProjection);
    std::vector<const Resolved*>& order = plannerScratch().order;
    order.clear();
    for (const Resolved& rd : draws)
        if (!rd.transparent && rd.draw->castShadows && (cam.desc.cullingMask & (1u << (rd.draw->layer & 31))) &&
            volume.Intersects(rd.world))
            order.push_back(&rd);
    SortKeepingOrder(order, [](const Resolved* x, const Resolved* y) { return BatchOrder(x, y, false); });
    AppendBatches(plan, order, s.casters, true);
    s.active = !s.casters.empty();
}

}  // namespace

void ReservePlanner(size_t draws) {
    PlannerScratch& s = plannerScratch();
    auto room = [draws](auto& v) {
        if (v.capacity() < draws) v.reserve(draws);
    };
    room(s.draws);
    room(s.groups);
    room(s.order);
    room(s.opaque);
    room(s.transparent);
    room(s.items);
    room(s.gathered);
}

void PlanMeshes(const DrawList& list, Resources& res, int shadowMapSize, FramePlan& plan) {
    plan.width = list.width;
    plan.height = list.height;
    float scale = std::isfinite(list.sceneScale) ? std::clamp(list.sceneScale, 0.01f, 1.0f) : 1.0f;
    plan.sceneWidth = std::max(1, static_cast<int>(std::lround(list.width * scale)));
    plan.sceneHeight = std::max(1, static_cast<int>(std::lround(list.height * scale)));
    if (plan.sceneWidth >= list.width && plan.sceneHeight >= list.height) {
        plan.sceneWidth = list.width;
        plan.sceneHeight = list.height;
    }
    plan.hasLight = list.hasLight;
    plan.light = list.light;
    plan.bones = &list.bones;
    FrameStats& st = plan.stats;
    st.meshDraws = static_cast<int>(list.draws.size());

    PlannerScratch& s = plannerScratch();
    std::vector<Resolved>& draws = s.draws;
    draws.clear();
    // Grown with room to spare: an exact reserve would grow it again with
    // every draw that a busier frame adds.
    if (draws.capacity() < list.draws.size()) draws.reserve(2 * list.draws.size());
    s.groups.clear();
    s.lastShared = nullptr;
    for (const MeshDraw& d : list.draws) {
        const MeshRecord* mesh = res.meshes.Get(d.mesh);
        const MaterialDesc* mat = res.materials.Get(d.material);
        if (!mesh || !mat || mesh->info.indexCount == 0) {
            ++st.rejectedDraws;
            continue;
        }
        bool skinned = d.firstBone >= 0;
        Aabb world;
        if (skinned) {
            bool ok = d.boneCount > 0 && d.boneCount <= kMaxBones && mesh->info.skinned &&
                      d.boneCount >= mesh->info.boneCount && size_t(d.firstBone) + size_t(d.boneCount) <= list.bones.size();
            if (!ok) {
                ++st.rejectedDraws;
                continue;
            }
            world = SkinnedBounds(*mesh, list.bones, d.firstBone, d.boneCount);
        } else {
            world = mesh->info.bounds.Transformed(d.model);
        }
        draws.push_back({&d, mesh, mat, world, skinned, mat->blend == BlendMode::Transparent,
                         BatchKey(s, mat, d.material.Key())});
    }

    // Cameras by ascending depth; equal depths keep the list's order.
    std::vector<const CameraDesc*>& cams = s.cams;
    cams.clear();
    for (const CameraDesc& c : list.cameras) cams.push_back(&c);
    SortKeepingOrder(cams, [](const CameraDesc* a, const CameraDesc* b) { return a->depth < b->depth; });

    const PlannedCamera* mainCam = nullptr;
    for (const CameraDesc* c : cams) {
        PlannedCamera pc;
        pc.opaque = SpareBatchList(plan);
        pc.transparent = SpareBatchList(plan);
        pc.desc = *c;
        pc.toScreen = c->target.IsNull();
        if (pc.toScreen) {
            pc.targetWidth = plan.sceneWidth;
            pc.targetHeight = plan.sceneHeight;
        } else {
            const RenderTargetRecord* t = res.targets.Get(c->target);
            if (!t) continue;  // its target is gone
            pc.targetWidth = t->width;
            pc.targetHeight = t->height;
        }
        if (pc.targetWidth <= 0 || pc.targetHeight <= 0) continue;
        Rect vp = c->viewport;
        float x0 = std::clamp(vp.x, 0.0f, 1.0f), y0 = std::clamp(vp.y, 0.0f, 1.0f);
        float x1 = std::clamp(vp.xMax(), 0.0f, 1.0f), y1 = std::clamp(vp.yMax(), 0.0f, 1.0f);
        pc.viewportX = static_cast<int>(std::lround(x0 * pc.targetWidth));
        pc.viewportY = static_cast<int>(std::lround(y0 * pc.targetHeight));
        pc.viewportWidth = static_cast<int>(std::lround(x1 * pc.targetWidth)) - pc.viewportX;
        pc.viewportHeight = static_cast<int>(std::lround(y1 * pc.targetHeight)) - pc.viewportY;
        if (pc.viewportWidth <= 0 || pc.viewportHeight <= 0) continue;
        float aspect = float(pc.viewportWidth) / float(pc.viewportHeight);
        pc.view = Mat4::View(c->position, c->rotation.Normalized());
        pc.projection = CameraProjection(*c, aspect);
        pc.viewProjection = pc.projection * pc.view;
        if (pc.toScreen && c->clear == ClearMode::ColorAndDepth && pc.viewportX == 0 && pc.viewportY == 0 &&
            pc.viewportWidth == plan.sceneWidth && pc.viewportHeight == plan.sceneHeight)
            plan.screenNeedsClear = false;
        if (pc.toScreen && (plan.sceneWidth != list.width || plan.sceneHeight != list.height))
            plan.sceneOffscreen = true;
        plan.cameras.push_back(std::move(pc));
    }
    for (const PlannedCamera& pc : plan.cameras)
        if (pc.desc.main) {
            mainCam = &pc;
            break;
        }
    if (!mainCam)
        for (const PlannedCamera& pc : plan.cameras)
            if (pc.toScreen) {
                mainCam = &pc;
                break;
            }
    if (!mainCam && !plan.cameras.empty()) mainCam = &plan.cameras.front();

    if (mainCam && list.hasLight && list.light.shadows && list.light.intensity > 0)
        PlanShadow(draws, *mainCam, list.light, shadowMapSize, plan);

    for (PlannedCamera& pc : plan.cameras) {
        Frustum frustum = Frustum::FromMatrix(pc.viewProjection);
        std::vector<const Resolved*>& opaque = s.opaque;
        std::vector<const Resolved*>& transparent = s.transparent;
        opaque.clear();
        transparent.clear();
        for (const Resolved& r : draws) {
            if (!(pc.desc.cullingMask & (1u << (r.draw->layer & 31)))) continue;
            if (!frustum.Intersects(r.world)) continue;
            (r.transparent ? transparent : opaque).push_back(&r);
        }
        st.visibleDraws += static_cast<int>(opaque.size() + transparent.size());
        SortKeepingOrder(opaque, [](const Resolved* a, const Resolved* b) { return BatchOrder(a, b, true); });
        // Far to near, by the box centre's depth along the view axis.
        Vec3 forward = pc.desc.rotation.Normalized() * Vec3::Forward();
        SortKeepingOrder(transparent, [&](const Resolved* a, const Resolved* b) {
            return Dot(a->world.Center() - pc.desc.position, forward) > Dot(b->world.Center() - pc.desc.position, forward);
        });
        GatherOpaque(plan, pc, opaque, pc.opaque);
        AppendBatches(plan, transparent, pc.transparent, false);
        for (const auto* list2 : {&pc.opaque, &pc.transparent})
            for (const DrawBatch& b : *list2) {
                const MeshRecord* m = res.meshes.Get(b.mesh);
                st.triangles += static_cast<int>(m->info.indexCount / 3 * b.instanceCount);
            }
    }
    st.cameras = static_cast<int>(plan.cameras.size());
    st.shadowDrawCalls = plan.shadow.active ? static_cast<int>(plan.shadow.casters.size()) : 0;
}

}  // namespace engine::render_internal
