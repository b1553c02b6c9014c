// Executes frame plans with GL and keeps the GL objects behind the device's
// records (created on first use, released with their records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/internal/frame_plan.h"
#include "engine/render/internal/gl_api.h"
#include "engine/render/internal/resources.h"

namespace engine::render_internal {

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Loads the entry points and builds the programs; on failure returns false
    // with one line in *error and leaves nothing behind.
    bool Init(const RenderContext& context, int shadowMapSize, std::string* error);

    // Draws the plan; returns the number of draw calls issued.
    int Execute(const FramePlan& plan, Resources& res, TextureHandle white);
    // Returns the number of draw calls issued (0 or 1).
    int Blit(TextureRecord& source, RenderTargetRecord& target, Resources& res, Color clear);

    bool ReadTarget(RenderTargetRecord& target, Image& out);
    void Finish() {
        if (ready_) gl.Finish();
    }
    bool ReadScreen(Image& out);

    void Release(MeshRecord& mesh);
    void Release(TextureRecord& texture);
    void Release(RenderTargetRecord& target);

    // Makes sure the target's GL objects exist.
    bool PrepareTarget(RenderTargetRecord& target, Resources& res);

    // Counting the GL calls of each Execute (off by default).
    void CountCalls(bool on);
    // The last Execute's calls by kind; zero while not counting.
    GlCallStats FrameCalls() const;

    std::string lastError;  // the first GL problem met while drawing, for diagnostics
    static constexpr int kFramesBetweenErrorChecks = 120;

private:
    int errorCheckCountdown_ = 0;  // the first frame is checked

    // The uniforms the programs have, by number; each program keeps the
    // values it was last given, so an unchanged value is never sent again.
    enum Uniform {
        kViewProj, kShadowMatrix, kUvTransform, kLightDir, kNormalOffset, kLightColor, kSkyColor,
        kGroundColor, kCameraPos, kUnlit, kShadowOn, kShadowStrength, kShadowTexel, kTargetSize,
        kUniformCount
    };
    struct Program {
        GLuint id = 0;
        GLint mainTex = -1, shadowMap = -1, texture = -1;
        GLint location[kUniformCount];
        float value[kUniformCount][16];
        bool known[kUniformCount];
        uint64_t pass = 0;  // the pass whose camera and light the program holds
    };

    // What the context is known to have bound and enabled, so that a call
    // that would change nothing is left out. Forgotten at the start of every
    // entry point: other code may use the context between them.
    static constexpr GLuint kUnknown = ~GLuint(0);  // never a GL name
    struct State {
        GLuint program = kUnknown, vao = kUnknown, arrayBuffer = kUnknown, framebuffer = kUnknown;
        GLuint texture[2] = {kUnknown, kUnknown};  // units 0 and 1
        int unit = -1;
        bool bonesBound = false;
        bool blendFunc = false;
        int viewport[4] = {-1, -1, -1, -1};
        // DEPTH_TEST, BLEND, CULL_FACE, SCISSOR_TEST, POLYGON_OFFSET_FILL: -1 unknown.
        int8_t cap[5] = {-1, -1, -1, -1, -1};
        int8_t depthMask = -1;
    };
    enum Cap { kDepthTest, kBlend, kCullFace, kScissorTest, kPolygonOffset };

    // Make sure the record's GL objects exist and hold its data (within an
    // entry point: they go through the state cache).
    bool PrepareMesh(MeshRecord& mesh);
    void UploadMipChain(const Image& base);
    uint32_t PrepareTexture(TextureRecord& texture);
    bool MakeTarget(RenderTargetRecord& target, Resources& res);
    bool BuildProgram(Program& p, const char* vs, const char* fs, const char* defines, std::string* error);
    // The k-th binding of the mesh in this frame, made when it is new.
    InstanceBinding* NextBinding(MeshRecord& mesh);
    bool AddBinding(MeshRecord& mesh);
    void ForgetState() { state_ = State{}; }
    void Use(const Program& p);
    void BindVao(GLuint vao);
    void BindArrayBuffer(GLuint buffer);
    void BindFramebuffer(GLuint fbo);
    void BindTexture(int unit, GLuint texture);
    void SetViewport(int x, int y, int w, int h);
    void SetCap(Cap cap, bool on);
    void SetDepthMask(bool on);
    void SetAlphaBlendFunc();
    // Sends the value unless the program already has it.
    void SetUniform(Program& p, Uniform u, const float* v, int n);
    void SetUniform(Program& p, Uniform u, float x) { SetUniform(p, u, &x, 1); }
    void SetUniform(Program& p, Uniform u, float x, float y) {
        const float v[2] = {x, y};
        SetUniform(p, u, v, 2);
    }
    void SetUniform(Program& p, Uniform u, float x, float y, float z) {
        const float v[3] = {x, y, z};
        SetUniform(p, u, v, 3);
    }
    void SetUniform(Program& p, Uniform u, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        SetUniform(p, u, v, 4);
    }
    void SetUniformMatrix(Program& p, Uniform u, const float* m) { SetUniform(p, u, m, 16); }

    void BindScreen(int width, int height);
    // The smaller picture the screen's cameras draw into when the scene is scaled down.
    void BindScene(int width, int height);
    // One quad of `texture` over all of the bound target (w x h), blending off.
    void DrawTextureQuad(GLuint texture, int w, int h);
    // The same with the copy program: one opaque triangle, linear filtering from the texture's own setting.
    void CopyTexture(GLuint texture, int w, int h);
    void DrawMeshBatch(const DrawBatch& b, const FramePlan& plan, Resources& res, bool depthOnly, TextureHandle white);
    void SetFrameUniforms(Program& p, const FramePlan& plan, const PlannedCamera* cam);
    void DrawUi(const FramePlan& plan, Resources& res);

    GlApi gl;
    GraphicsApi api_ = GraphicsApi::None;
    bool ready_ = false;
    bool defaultFramebuffer_ = false;
    Program lit_, litSkinned_, depth_, depthSkinned_, ui_, copy_;
    State state_;
    uint64_t frame_ = 0;  // Execute calls so far
    uint64_t pass_ = 0;   // passes (shadow map, cameras) so far
    const PlannedCamera* passCamera_ = nullptr;  // the current pass's camera; null for the shadow map
    GLuint boneBuffer_ = 0, uiBuffer_ = 0, uiVao_ = 0, quadBuffer_ = 0, quadVao_ = 0;
    std::vector<UiVertex> uiContents_, quadContents_;  // what the two buffers hold
    // No attributes: the copy's triangle comes from the vertex index.
    GLuint copyVao_ = 0;
    GLuint shadowTexture_ = 0, shadowFbo_ = 0;
    int shadowSize_ = 0;
    // A colour texture with a depth buffer to draw into, remade when its size changes.
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    // Makes `t` (width x height) if it is not that already, and binds it.
    // `stretched`: sampled over a larger target, so filtered and clamped.
    void BindTarget(Target& t, int width, int height, bool stretched, const char* name);
    // The screen when the context has no window of its own.
    Target screen_;
    Target scene_;
    int calls_ = 0;
    bool counting_ = false;
    uint32_t counts_[kGlEntryCount] = {};       // running, while counting
    uint32_t frameCounts_[kGlEntryCount] = {};  // of the last Execute
};

}  // namespace engine::render_internal
