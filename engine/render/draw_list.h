// One frame's worth of things to draw, handed to RenderDevice::Submit.
//
// The list holds values and handles only; it owns nothing on the GPU and can
// be rebuilt every frame. Everything is drawn in this order: the shadow map,
// the cameras by ascending depth (opaque meshes, then transparent ones back to
// front), then the 2D pass in the order its items were added. With a scene
// scale below 1 the cameras' picture is stretched over the screen just
// before the 2D pass.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflection_decl.h"
#include "engine/render/handles.h"
#include "engine/render/render_types.h"
#include "engine/render/text_layout.h"

namespace engine {

enum class ClearMode { ColorAndDepth, DepthOnly, Nothing };

// The most bones one skinned draw may use.
inline constexpr int kMaxSkinBones = 128;

struct CameraDesc {
    Vec3 position;
    Quat rotation;
    bool orthographic = false;
    float fieldOfView = 60;       // vertical, degrees
    float orthographicSize = 5;   // half the view height, world units
    float nearClip = 0.3f;
    float farClip = 1000;
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    ClearMode clear = ClearMode::ColorAndDepth;
    float depth = 0;              // cameras draw in ascending depth
    Rect viewport{0, 0, 1, 1};    // part of the target, 0..1, origin bottom-left
    uint32_t cullingMask = 0xFFFFFFFFu;  // bit n set: draws on layer n are seen
    RenderTargetHandle target;    // null: the screen
    bool main = false;            // the shadow map covers what the main camera sees
};

struct LightDesc {
    Vec3 direction{0.3f, -1.0f, 0.45f};  // the way the light travels, world space
    Color color = Color::White();
    float intensity = 1;
    Color ambientSky{0.62f, 0.66f, 0.74f, 1};     // ambient from above
    Color ambientGround{0.38f, 0.36f, 0.34f, 1};  // ambient from below
    bool shadows = true;
    float shadowStrength = 0.65f;  // 0 no darkening, 1 black shadows
    float shadowDistance = 40;     // from the main camera, world units
};

struct MeshDraw {
    MeshHandle mesh;
    MaterialHandle material;
    Mat4 model;                   // ignored for skinned draws: their bones place them
    uint32_t layer = 0;           // 0..31, tested against the camera's culling mask
    bool castShadows = true;
    bool receiveShadows = true;
    int firstBone = -1;           // skinned: the draw's bones in DrawList::bones
    int boneCount = 0;
};

enum class UiFill { None, Horizontal, Vertical, Radial360 };

// A screen-space image. Pixels, origin bottom-left.
struct UiQuad {
    Rect rect;
    Color color = Color::White();
    TextureHandle texture;        // null: plain colour
    Rect uv{0, 0, 1, 1};          // part of the texture, 0..1, origin bottom-left (see SpriteUv)
    UiFill fill = UiFill::None;
    float fillAmount = 1;         // 0..1
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: where the sweep starts, 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;    // Radial360 only
    float rotation = 0;           // degrees, anticlockwise, about the pivot
    Vec2 pivot{0.5f, 0.5f};       // 0..1 within rect
};

// Screen-space text aligned in a rectangle. Pixels, origin bottom-left.
struct UiText {
    std::string text;
    FontHandle font;              // null: the device's regular default font
    TextStyle style;
    Color color = Color::White();
    Rect rect;
    // Screen pixels every glyph's shape grows by all round: an outline is the
    // text drawn grown in its outline colour under the text itself.
    float growPx = 0;
};

// The uv rectangle of a sprite given in texture pixels.
inline Rect SpriteUv(Rect pixels, int textureWidth, int textureHeight) {
    if (textureWidth <= 0 || textureHeight <= 0) return {0, 0, 1, 1};
    float w = float(textureWidth), h = float(textureHeight);
    return {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
}

class DrawList {
public:
    int width = 0;   // the screen's framebuffer size in pixels
    int height = 0;
    // The share of that size, per side (0 < s <= 1), at which the cameras that
    // draw to the screen do: below 1 they draw into a smaller offscreen
    // picture that is stretched over the screen, and the 2D pass still draws
    // at the full size, so text and icons stay sharp while the 3D fill costs
    // less. Cameras with a render target of their own are not affected.
    float sceneScale = 1;
    std::vector<CameraDesc> cameras;
    bool hasLight = false;
    LightDesc light;
    std::vector<MeshDraw> draws;
    std::vector<Mat4> bones;

    struct UiItem {
        bool isText;
        uint32_t index;  // into quads or texts
    };
    std::vector<UiQuad> quads;
    std::vector<UiText> texts;
    std::vector<UiItem> ui;

    void AddMesh(MeshHandle mesh, MaterialHandle material, const Mat4& model, uint32_t layer = 0,
                 bool castShadows = true, bool receiveShadows = true) {
        draws.push_back({mesh, material, model, layer, castShadows, receiveShadows, -1, 0});
    }
    // Bone matrices map the mesh's bind-pose vertices straight to world space
    // (bone local-to-world times the bone's inverse bind pose); they are copied.
    void AddSkinnedMesh(MeshHandle mesh, MaterialHandle material, std::span<const Mat4> boneMatrices,
                        uint32_t layer = 0, bool castShadows = true, bool receiveShadows = true) {
        int first = static_cast<int>(bones.size());
        bones.insert(bones.end(), boneMatrices.begin(), boneMatrices.end());
        draws.push_back({mesh, material, Mat4::Identity(), layer, castShadows, receiveShadows, first,
                         static_cast<int>(boneMatrices.size())});
    }
    void AddQuad(const UiQuad& q) {
        ui.push_back({false, static_cast<uint32_t>(quads.size())});
        quads.push_back(q);
    }
    void AddText(UiText t) {
        ui.push_back({true, static_cast<uint32_t>(texts.size())});
        texts.push_back(std::move(t));
    }
    // The same from a text's look (leave `look.text` empty) and its text,
    // copied into memory an earlier frame's text left: drawing the same texts
    // every frame allocates nothing.
    UiText& AddText(const UiText& look, std::string_view text) {
        std::string kept;
        if (!spareTexts.empty()) {
            kept = std::move(spareTexts.back());
            spareTexts.pop_back();
        }
        kept.assign(text);
        ui.push_back({true, static_cast<uint32_t>(texts.size())});
        UiText& t = texts.emplace_back(look);
        t.text = std::move(kept);
        return t;
    }
    // Empties the list, keeping its memory for the next frame.
    void Clear() {
        cameras.clear();
        hasLight = false;
        light = {};
        draws.clear();
        bones.clear();
        quads.clear();
        for (UiText& t : texts) spareTexts.push_back(std::move(t.text));
        texts.clear();
        ui.clear();
    }
    // Makes room for `count` texts of up to `bytes` bytes each (the spare
    // memory AddText fills), so a screen that shows more or longer texts
    // than play did, as a level's result does, takes nothing from the heap.
    void ReserveTexts(size_t count, size_t bytes) {
        texts.reserve(count);
        ui.reserve(quads.capacity() + count);
        spareTexts.reserve(count);
        while (spareTexts.size() + texts.size() < count) spareTexts.emplace_back();
        for (std::string& t : spareTexts) t.reserve(bytes);
        for (UiText& t : texts) t.text.reserve(bytes);
    }
    // The memory of earlier frames' texts, for AddText to fill again.
    std::vector<std::string> spareTexts;
};

}  // namespace engine

ENGINE_ENUM(engine::ClearMode, {"ColorAndDepth", 0}, {"DepthOnly", 1}, {"Nothing", 2})
