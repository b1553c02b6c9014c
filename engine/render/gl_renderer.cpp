#include "engine/render/internal/gl_renderer.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/internal/shaders.h"

namespace engine::render_internal {

namespace {

constexpr GLsizei kVertexStride = 9 * sizeof(float);  // position, normal, uv, bone
constexpr GLsizei kInstanceStride = sizeof(InstanceData);
static_assert(sizeof(InstanceData) == 25 * sizeof(float));
static_assert(sizeof(UiVertex) == 24);

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

float ToLinear(float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f); }

GLint MinFilter(const SamplerDesc& s) {
    switch (s.filter) {
        case FilterMode::Point: return s.mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        case FilterMode::Bilinear: return s.mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        case FilterMode::Trilinear: return s.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
    return GL_LINEAR;
}

GLint GlWrap(WrapMode w) {
    switch (w) {
        case WrapMode::Repeat: return GL_REPEAT;
        case WrapMode::Clamp: return GL_CLAMP_TO_EDGE;
        case WrapMode::Mirror: return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

std::string FirstLine(const std::string& log) {
    size_t end = log.find('\n');
    return end == std::string::npos ? log : log.substr(0, end);
}

}  // namespace

GlRenderer::~GlRenderer() {
    if (!ready_) return;
    for (const Program* p : {&lit_, &litSkinned_, &depth_, &depthSkinned_, &ui_})
        if (p->id) gl.DeleteProgram(p->id);
    GLuint buffers[] = {instanceBuffer_, boneBuffer_, uiBuffer_};
    gl.DeleteBuffers(3, buffers);
    gl.DeleteVertexArrays(1, &uiVao_);
    GLuint textures[] = {shadowTexture_, screenColor_, sceneColor_};
    gl.DeleteTextures(3, textures);
    GLuint fbos[] = {shadowFbo_, screenFbo_, sceneFbo_};
    gl.DeleteFramebuffers(3, fbos);
    GLuint depths[] = {screenDepth_, sceneDepth_};
    gl.DeleteRenderbuffers(2, depths);
}

bool GlRenderer::BuildProgram(Program& p, const char* vs, const char* fs, const char* defines, std::string* error) {
    auto compile = [&](GLenum type, const char* body, const char* what) -> GLuint {
        std::string src = BuildShader(api_, type == GL_VERTEX_SHADER ? ShaderStage::Vertex : ShaderStage::Fragment,
                                      defines, body);
        GLuint s = gl.CreateShader(type);
        const char* text = src.c_str();
        gl.ShaderSource(s, 1, &text, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl.GetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            if (error) *error = std::string(what) + " shader does not compile: " + FirstLine(log);
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs, "vertex");
    if (!v) return false;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, "fragment");
    if (!f) {
        gl.DeleteShader(v);
        return false;
    }
    p.id = gl.CreateProgram();
    gl.AttachShader(p.id, v);
    gl.AttachShader(p.id, f);
    gl.LinkProgram(p.id);
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    GLint ok = 0;
    gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
        if (error) *error = "program does not link: " + FirstLine(log);
        gl.DeleteProgram(p.id);
        p.id = 0;
        return false;
    }
    auto loc = [&](const char* name) { return gl.GetUniformLocation(p.id, name); };
    p.viewProj = loc("uViewProj");
    p.shadowMatrix = loc("uShadowMatrix");
    p.uvTransform = loc("uUvTransform");
    p.lightDir = loc("uLightDir");
    p.normalOffset = loc("uNormalOffset");
    p.mainTex = loc("uMainTex");
    p.shadowMap = loc("uShadowMap");
    p.color = loc("uColor");
    p.lightColor = loc("uLightColor");
    p.skyColor = loc("uSkyColor");
    p.groundColor = loc("uGroundColor");
    p.cameraPos = loc("uCameraPos");
    p.rim = loc("uRim");
    p.unlit = loc("uUnlit");
    p.shadowOn = loc("uShadowOn");
    p.shadowStrength = loc("uShadowStrength");
    p.shadowTexel = loc("uShadowTexel");
    p.targetSize = loc("uTargetSize");
    p.texture = loc("uTexture");
    GLuint block = gl.GetUniformBlockIndex(p.id, "Bones");
    if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(p.id, block, 0);
    gl.UseProgram(p.id);
    if (p.mainTex >= 0) gl.Uniform1i(p.mainTex, 0);
    if (p.shadowMap >= 0) gl.Uniform1i(p.shadowMap, 1);
    if (p.texture >= 0) gl.Uniform1i(p.texture, 0);
    return true;
}

bool GlRenderer::Init(const RenderContext& context, int shadowMapSize, std::string* error) {
    api_ = context.api;
    defaultFramebuffer_ = context.hasDefaultFramebuffer;
    if (api_ == GraphicsApi::None || !context.loader) {
        if (error) *error = "no graphics context";
        return false;
    }
    if (!gl.Load(context.loader, error)) return false;
    if (!gl.GetString(GL_VERSION)) {
        if (error) *error = "the GL context is not current";
        return false;
    }
    const char* skinned = "#define SKINNED\n";
    std::string why;
    bool ok = BuildProgram(lit_, kMeshVertexShader, kMeshFragmentShader, "", &why) &&
              BuildProgram(litSkinned_, kMeshVertexShader, kMeshFragmentShader, skinned, &why) &&
              BuildProgram(depth_, kDepthVertexShader, kDepthFragmentShader, "", &why) &&
              BuildProgram(depthSkinned_, kDepthVertexShader, kDepthFragmentShader, skinned, &why) &&
              BuildProgram(ui_, kUiVertexShader, kUiFragmentShader, "", &why);
    ready_ = true;  // from here the destructor cleans up whatever was made
    if (!ok) {
        if (error) *error = why;
        return false;
    }

    GLuint buffers[3];
    gl.GenBuffers(3, buffers);
    instanceBuffer_ = buffers[0];
    boneBuffer_ = buffers[1];
    uiBuffer_ = buffers[2];
    gl.BindBuffer(GL_UNIFORM_BUFFER, boneBuffer_);
    gl.BufferData(GL_UNIFORM_BUFFER, kMaxBones * 64, nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_UNIFORM_BUFFER, 0);

    gl.GenVertexArrays(1, &uiVao_);
    gl.BindVertexArray(uiVao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(8));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), Offset(16));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(20));
    gl.BindVertexArray(0);

    shadowSize_ = std::max(shadowMapSize, 16);
    gl.GenTextures(1, &shadowTexture_);
    gl.BindTexture(GL_TEXTURE_2D, shadowTexture_);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                  GL_UNSIGNED_INT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.GenFramebuffers(1, &shadowFbo_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    GLenum none = GL_NONE;
    gl.DrawBuffers(1, &none);
    gl.ReadBuffer(GL_NONE);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the shadow map framebuffer is incomplete";
        return false;
    }
    GLenum err = gl.GetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "GL error " + std::to_string(err) + " while setting up";
        return false;
    }
    return true;
}

bool GlRenderer::PrepareMesh(MeshRecord& mesh) {
    if (!mesh.uploadPending) return mesh.vao != 0;
    if (!mesh.vao) {
        gl.GenVertexArrays(1, &mesh.vao);
        GLuint b[2];
        gl.GenBuffers(2, b);
        mesh.vbo = b[0];
        mesh.ibo = b[1];
    }
    const MeshData& d = mesh.data;
    std::vector<float> v;
    v.reserve(d.positions.size() * 9);
    for (size_t i = 0; i < d.positions.size(); ++i) {
        Vec3 p = d.positions[i];
        Vec3 n = d.normals.empty() ? Vec3{0, 1, 0} : d.normals[i];
        Vec2 uv = d.uvs.empty() ? Vec2{0, 0} : d.uvs[i];
        float bone = d.boneIndices.empty() ? 0.0f : float(d.boneIndices[i]);
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, bone});
    }
    gl.BindVertexArray(mesh.vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, Offset(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, Offset(12));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride, Offset(24));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kVertexStride, Offset(32));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                  GL_STATIC_DRAW);
    // Per-instance attributes; their offsets are set for each batch.
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint a = 4; a <= 10; ++a) {
        gl.EnableVertexAttribArray(a);
        gl.VertexAttribDivisor(a, 1);
    }
    BindInstances(0);
    gl.BindVertexArray(0);
    mesh.uploadPending = false;
    mesh.data = {};  // the GPU has it now
    return true;
}

void GlRenderer::BindInstances(uint32_t firstInstance) {
    size_t base = size_t(firstInstance) * kInstanceStride;
    gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    for (GLuint i = 0; i < 4; ++i)
        gl.VertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, kInstanceStride, Offset(base + i * 16));
    for (GLuint i = 0; i < 3; ++i)
        gl.VertexAttribPointer(8 + i, 3, GL_FLOAT, GL_FALSE, kInstanceStride, Offset(base + 64 + i * 12));
}

uint32_t GlRenderer::PrepareTexture(TextureRecord& t) {
    if (t.owner) return t.gl;  // a render target's colour, made with the target
    if (t.pixels.Empty()) return 0;
    if (!t.gl) gl.GenTextures(1, &t.gl);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, t.gl);
    if (t.info.uploadPending) {
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.pixels.width, t.pixels.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      t.pixels.pixels.data());
        if (t.info.sampler.mipmaps) gl.GenerateMipmap(GL_TEXTURE_2D);
        t.info.mipCount = t.info.sampler.mipmaps ? MipCount(t.pixels.width, t.pixels.height) : 1;
        t.info.uploadPending = false;
        t.samplerDirty = true;
    }
    if (t.samplerDirty) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(t.info.sampler));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                         t.info.sampler.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlWrap(t.info.sampler.wrap));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlWrap(t.info.sampler.wrap));
        t.samplerDirty = false;
    }
    return t.gl;
}

bool GlRenderer::PrepareTarget(RenderTargetRecord& target, Resources& res) {
    if (target.fbo) return true;
    TextureRecord* color = res.textures.Get(target.color);
    if (!color) return false;
    gl.GenTextures(1, &color->gl);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, color->gl);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.GenFramebuffers(1, &target.fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->gl, 0);
    if (target.depth) {
        gl.GenRenderbuffers(1, &target.depthBuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, target.depthBuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target.width, target.height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depthBuffer);
    }
    bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok && lastError.empty()) lastError = "a render target framebuffer is incomplete";
    return ok;
}

void GlRenderer::BindScreen(int width, int height) {
    if (defaultFramebuffer_) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        screenWidth_ = width;
        screenHeight_ = height;
        return;
    }
    if (!screenFbo_ || width != screenWidth_ || height != screenHeight_) {
        if (!screenFbo_) {
            gl.GenFramebuffers(1, &screenFbo_);
            gl.GenTextures(1, &screenColor_);
            gl.GenRenderbuffers(1, &screenDepth_);
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, screenColor_);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.BindRenderbuffer(GL_RENDERBUFFER, screenDepth_);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        gl.BindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, screenColor_, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, screenDepth_);
        screenWidth_ = width;
        screenHeight_ = height;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
}

void GlRenderer::BindScene(int width, int height) {
    if (!sceneFbo_ || width != sceneWidth_ || height != sceneHeight_) {
        if (!sceneFbo_) {
            gl.GenFramebuffers(1, &sceneFbo_);
            gl.GenTextures(1, &sceneColor_);
            gl.GenRenderbuffers(1, &sceneDepth_);
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, sceneColor_);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Stretched over the screen: filtered, so the edges do not turn to steps.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.BindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        gl.BindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && lastError.empty())
            lastError = "the scene's framebuffer is incomplete";
        sceneWidth_ = width;
        sceneHeight_ = height;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
}

void GlRenderer::DrawTextureQuad(GLuint texture, int width, int height) {
    float w = float(width), h = float(height);
    const UiVertex quad[6] = {{0, 0, 0, 0, {255, 255, 255, 255}, -1}, {w, 0, 1, 0, {255, 255, 255, 255}, -1},
                              {w, h, 1, 1, {255, 255, 255, 255}, -1}, {0, 0, 0, 0, {255, 255, 255, 255}, -1},
                              {w, h, 1, 1, {255, 255, 255, 255}, -1}, {0, h, 0, 1, {255, 255, 255, 255}, -1}};
    gl.Viewport(0, 0, width, height);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    gl.UseProgram(ui_.id);
    gl.Uniform2f(ui_.targetSize, w, h);
    gl.BindVertexArray(uiVao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.DrawArrays(GL_TRIANGLES, 0, 6);
    gl.BindVertexArray(0);
    gl.Enable(GL_DEPTH_TEST);
    ++calls_;
}

void GlRenderer::SetFrameUniforms(const Program& p, const FramePlan& plan, const PlannedCamera& cam) {
    gl.UseProgram(p.id);
    gl.UniformMatrix4fv(p.viewProj, 1, GL_FALSE, cam.viewProjection.m);
    gl.Uniform3f(p.cameraPos, cam.desc.position.x, cam.desc.position.y, cam.desc.position.z);
    if (plan.hasLight) {
        const LightDesc& l = plan.light;
        Vec3 towards = -l.direction.Normalized();
        gl.Uniform3f(p.lightDir, towards.x, towards.y, towards.z);
        gl.Uniform3f(p.lightColor, ToLinear(l.color.r) * l.intensity, ToLinear(l.color.g) * l.intensity,
                     ToLinear(l.color.b) * l.intensity);
        gl.Uniform3f(p.skyColor, ToLinear(l.ambientSky.r), ToLinear(l.ambientSky.g), ToLinear(l.ambientSky.b));
        gl.Uniform3f(p.groundColor, ToLinear(l.ambientGround.r), ToLinear(l.ambientGround.g),
                     ToLinear(l.ambientGround.b));
        gl.Uniform1f(p.shadowStrength, std::clamp(l.shadowStrength, 0.0f, 1.0f));
    } else {
        // No light in the scene: an even, bright ambient so nothing goes black.
        gl.Uniform3f(p.lightDir, 0, 1, 0);
        gl.Uniform3f(p.lightColor, 0, 0, 0);
        gl.Uniform3f(p.skyColor, 0.9f, 0.9f, 0.9f);
        gl.Uniform3f(p.groundColor, 0.7f, 0.7f, 0.7f);
        gl.Uniform1f(p.shadowStrength, 0);
    }
    // Shadow map texture space: clip space scaled and moved into 0..1.
    Mat4 bias;
    bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
    bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
    Mat4 shadowMatrix = bias * plan.shadow.viewProjection;
    gl.UniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, shadowMatrix.m);
    gl.Uniform2f(p.shadowTexel, 1.0f / shadowSize_, 1.0f / shadowSize_);
    gl.Uniform1f(p.normalOffset, plan.shadow.texelWorld);
}

void GlRenderer::DrawMeshBatch(const DrawBatch& b, const FramePlan& plan, Resources& res, bool depthOnly,
                           TextureHandle white) {
    MeshRecord* mesh = res.meshes.Get(b.mesh);
    if (!mesh || !PrepareMesh(*mesh)) return;
    bool skinned = b.firstBone >= 0;
    const Program& p = depthOnly ? (skinned ? depthSkinned_ : depth_) : (skinned ? litSkinned_ : lit_);
    gl.UseProgram(p.id);
    if (depthOnly) {
        gl.UniformMatrix4fv(p.viewProj, 1, GL_FALSE, plan.shadow.viewProjection.m);
    } else {
        const MaterialDesc* mat = res.materials.Get(b.material);
        if (!mat) return;
        gl.Uniform4f(p.color, mat->color.r, mat->color.g, mat->color.b, mat->color.a);
        gl.Uniform4f(p.uvTransform, mat->textureScale.x, mat->textureScale.y, mat->textureOffset.x,
                     mat->textureOffset.y);
        gl.Uniform1f(p.rim, mat->rim);
        gl.Uniform1f(p.unlit, mat->shading == Shading::Unlit ? 1.0f : 0.0f);
        gl.Uniform1f(p.shadowOn, plan.shadow.active && b.receiveShadows ? 1.0f : 0.0f);
        if (mat->doubleSided)
            gl.Disable(GL_CULL_FACE);
        else
            gl.Enable(GL_CULL_FACE);
        uint32_t tex = 0;
        if (TextureRecord* t = res.textures.Get(mat->Texture(kMainTexture))) tex = PrepareTexture(*t);
        if (!tex)
            if (TextureRecord* w = res.textures.Get(white)) tex = PrepareTexture(*w);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, tex);
    }
    if (skinned && plan.bones) {
        gl.BindBuffer(GL_UNIFORM_BUFFER, boneBuffer_);
        gl.BufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(b.boneCount * sizeof(Mat4)), &(*plan.bones)[size_t(b.firstBone)]);
        gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, boneBuffer_);
    }
    gl.BindVertexArray(mesh->vao);
    BindInstances(b.firstInstance);
    gl.DrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh->info.indexCount), GL_UNSIGNED_INT, nullptr,
                             GLsizei(b.instanceCount));
    ++calls_;
}

void GlRenderer::DrawUi(const FramePlan& plan, Resources& res) {
    if (plan.uiBatches.empty()) return;
    BindScreen(plan.width, plan.height);
    gl.Viewport(0, 0, plan.width, plan.height);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.UseProgram(ui_.id);
    gl.Uniform2f(ui_.targetSize, float(plan.width), float(plan.height));
    gl.BindVertexArray(uiVao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(plan.uiVertices.size() * sizeof(UiVertex)), plan.uiVertices.data(),
                  GL_STREAM_DRAW);
    for (const UiBatch& b : plan.uiBatches) {
        TextureRecord* t = res.textures.Get(b.texture);
        uint32_t tex = t ? PrepareTexture(*t) : 0;
        if (!tex) continue;
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, tex);
        gl.DrawArrays(GL_TRIANGLES, GLint(b.firstVertex), GLsizei(b.vertexCount));
        ++calls_;
    }
    gl.Disable(GL_BLEND);
    gl.Enable(GL_DEPTH_TEST);
}

int GlRenderer::Execute(const FramePlan& plan, Resources& res, TextureHandle white) {
    calls_ = 0;
    if (!ready_) return 0;
    int width = std::max(plan.width, 1), height = std::max(plan.height, 1);
    if (!plan.instances.empty()) {
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(plan.instances.size() * sizeof(InstanceData)),
                      plan.instances.data(), GL_STREAM_DRAW);
    }
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.FrontFace(GL_CW);  // meshes wind clockwise seen from the front
    gl.CullFace(GL_BACK);
    gl.Disable(GL_BLEND);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);

    if (plan.shadow.active) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        gl.Viewport(0, 0, shadowSize_, shadowSize_);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        // Both faces, so open meshes (planes, quads) cast too; the slope offset keeps lit faces clean.
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(1.5f, 2.0f);
        for (const DrawBatch& b : plan.shadow.casters) DrawMeshBatch(b, plan, res, true, white);
        gl.Disable(GL_POLYGON_OFFSET_FILL);
    }
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, shadowTexture_);
    gl.ActiveTexture(GL_TEXTURE0);

    // The screen's cameras draw into the screen, or into the smaller scene
    // picture that is stretched over it below.
    const int sceneW = plan.sceneOffscreen ? std::max(plan.sceneWidth, 1) : width;
    const int sceneH = plan.sceneOffscreen ? std::max(plan.sceneHeight, 1) : height;
    auto bindScene = [&] {
        if (plan.sceneOffscreen)
            BindScene(sceneW, sceneH);
        else
            BindScreen(width, height);
    };
    if (plan.screenNeedsClear) {
        bindScene();
        gl.Viewport(0, 0, sceneW, sceneH);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    for (const PlannedCamera& cam : plan.cameras) {
        if (cam.toScreen) {
            bindScene();
        } else {
            RenderTargetRecord* t = res.targets.Get(cam.desc.target);
            if (!t || !PrepareTarget(*t, res)) continue;
            gl.BindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        }
        gl.Viewport(cam.viewportX, cam.viewportY, cam.viewportWidth, cam.viewportHeight);
        if (cam.desc.clear != ClearMode::Nothing) {
            gl.Enable(GL_SCISSOR_TEST);
            gl.Scissor(cam.viewportX, cam.viewportY, cam.viewportWidth, cam.viewportHeight);
            GLbitfield bits = GL_DEPTH_BUFFER_BIT;
            if (cam.desc.clear == ClearMode::ColorAndDepth) {
                const Color& c = cam.desc.clearColor;
                gl.ClearColor(c.r, c.g, c.b, c.a);
                bits |= GL_COLOR_BUFFER_BIT;
            }
            gl.Clear(bits);
            gl.Disable(GL_SCISSOR_TEST);
        }
        SetFrameUniforms(lit_, plan, cam);
        SetFrameUniforms(litSkinned_, plan, cam);
        for (const DrawBatch& b : cam.opaque) DrawMeshBatch(b, plan, res, false, white);
        if (!cam.transparent.empty()) {
            gl.Enable(GL_BLEND);
            gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            gl.DepthMask(GL_FALSE);
            for (const DrawBatch& b : cam.transparent) DrawMeshBatch(b, plan, res, false, white);
            gl.DepthMask(GL_TRUE);
            gl.Disable(GL_BLEND);
        }
    }
    if (plan.sceneOffscreen) {
        BindScreen(width, height);
        DrawTextureQuad(sceneColor_, width, height);
    }
    DrawUi(plan, res);
    gl.BindVertexArray(0);
    // Asking for errors waits for the GPU (in a browser, for the whole frame),
    // so ask only now and then; errors stick until asked, so none is missed.
    if (lastError.empty() && errorCheckCountdown_-- <= 0) {
        errorCheckCountdown_ = kFramesBetweenErrorChecks;
        GLenum err = gl.GetError();
        if (err != GL_NO_ERROR) lastError = "GL error " + std::to_string(err) + " while drawing a frame";
    }
    return calls_;
}

int GlRenderer::Blit(TextureRecord& source, RenderTargetRecord& target, Resources& res, Color clear) {
    if (!ready_ || !PrepareTarget(target, res)) return 0;
    uint32_t tex = PrepareTexture(source);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl.Viewport(0, 0, target.width, target.height);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_CULL_FACE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(clear.r, clear.g, clear.b, clear.a);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!tex) return 0;
    DrawTextureQuad(tex, target.width, target.height);
    return 1;
}

bool GlRenderer::ReadTarget(RenderTargetRecord& target, Image& out) {
    if (!ready_ || !target.fbo) return false;
    out = Image(target.width, target.height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    return gl.GetError() == GL_NO_ERROR;
}

bool GlRenderer::ReadScreen(Image& out) {
    if (!ready_ || screenWidth_ <= 0 || screenHeight_ <= 0) return false;
    if (defaultFramebuffer_) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.ReadBuffer(GL_BACK);
    } else {
        if (!screenFbo_) return false;
        gl.BindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    out = Image(screenWidth_, screenHeight_);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, screenWidth_, screenHeight_, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    return gl.GetError() == GL_NO_ERROR;
}

void GlRenderer::Release(MeshRecord& mesh) {
    if (!ready_ || !mesh.vao) return;
    gl.DeleteVertexArrays(1, &mesh.vao);
    GLuint b[2] = {mesh.vbo, mesh.ibo};
    gl.DeleteBuffers(2, b);
    mesh.vao = mesh.vbo = mesh.ibo = 0;
}

void GlRenderer::Release(TextureRecord& texture) {
    if (!ready_ || !texture.gl) return;
    gl.DeleteTextures(1, &texture.gl);
    texture.gl = 0;
}

void GlRenderer::Release(RenderTargetRecord& target) {
    if (!ready_) return;
    if (target.fbo) gl.DeleteFramebuffers(1, &target.fbo);
    if (target.depthBuffer) gl.DeleteRenderbuffers(1, &target.depthBuffer);
    target.fbo = target.depthBuffer = 0;
}

}  // namespace engine::render_internal
