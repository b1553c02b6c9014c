// Executes frame plans with GL and keeps the GL objects behind the device's
// records (created on first use, released with their records).
#pragma once

#include <string>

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

    // Makes sure the record's GL objects exist and hold its data.
    bool PrepareMesh(MeshRecord& mesh);
    uint32_t PrepareTexture(TextureRecord& texture);
    bool PrepareTarget(RenderTargetRecord& target, Resources& res);

    // Counting the GL calls of each Execute (off by default).
    void CountCalls(bool on);
    // The last Execute's calls by kind; zero while not counting.
    GlCallStats FrameCalls() const;
    // The last Execute's calls of one entry point (0 while not counting).
    uint32_t FrameCalls(GlEntry e) const { return counting_ ? frameCounts_[static_cast<int>(e)] : 0; }

    std::string lastError;  // the first GL problem met while drawing, for diagnostics
    static constexpr int kFramesBetweenErrorChecks = 120;

private:
    int errorCheckCountdown_ = 0;  // the first frame is checked
    struct Program {
        GLuint id = 0;
        GLint viewProj = -1, shadowMatrix = -1, uvTransform = -1, lightDir = -1, normalOffset = -1;
        GLint mainTex = -1, shadowMap = -1, color = -1, lightColor = -1, skyColor = -1, groundColor = -1;
        GLint cameraPos = -1, rim = -1, unlit = -1, shadowOn = -1, shadowStrength = -1, shadowTexel = -1;
        GLint targetSize = -1, texture = -1;
    };

    bool BuildProgram(Program& p, const char* vs, const char* fs, const char* defines, std::string* error);
    void BindInstances(uint32_t firstInstance);
    void BindScreen(int width, int height);
    // The smaller picture the screen's cameras draw into when the scene is scaled down.
    void BindScene(int width, int height);
    // One quad of `texture` over all of the bound target (w x h), blending off.
    void DrawTextureQuad(GLuint texture, int w, int h);
    void DrawMeshBatch(const DrawBatch& b, const FramePlan& plan, Resources& res, bool depthOnly, TextureHandle white);
    void SetFrameUniforms(const Program& p, const FramePlan& plan, const PlannedCamera& cam);
    void DrawUi(const FramePlan& plan, Resources& res);

    GlApi gl;
    GraphicsApi api_ = GraphicsApi::None;
    bool ready_ = false;
    bool defaultFramebuffer_ = false;
    Program lit_, litSkinned_, depth_, depthSkinned_, ui_;
    GLuint instanceBuffer_ = 0, boneBuffer_ = 0, uiBuffer_ = 0, uiVao_ = 0;
    GLuint shadowTexture_ = 0, shadowFbo_ = 0;
    int shadowSize_ = 0;
    // The screen when the context has no window of its own.
    GLuint screenFbo_ = 0, screenColor_ = 0, screenDepth_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    int calls_ = 0;
    bool counting_ = false;
    uint32_t counts_[kGlEntryCount] = {};       // running, while counting
    uint32_t frameCounts_[kGlEntryCount] = {};  // of the last Execute
};

}  // namespace engine::render_internal
