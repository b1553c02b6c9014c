/*
 * Draws a planned frame with OpenGL: shadow depth first, then the cameras' meshes, then the 2D
 * batches on top. Init must succeed before anything is drawn; it builds the programs and shared
 * buffers, while meshes, textures and targets get their GL objects when first needed. Binds and
 * switches go through a cache of the last values set, which the public entry points drop with
 * ForgetState before relying on it. Buffers also keep a CPU copy of their last contents, so an
 * unchanged scene costs few uploads. The GL context must be current for the whole of this,
 * including the destructor.
 */
#include "engine/render/internal/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/render/internal/shaders.h"

namespace engine::render_internal {

namespace {

// 9 floats make 36 bytes, with position at 0, normal at 12, uv at 24 and bone at 32. AddBinding's
// attribute offsets and the packing loop in PrepareMesh must both match this layout.
constexpr GLsizei kVertexStride = 9 * sizeof(float);  // position, normal, uv, bone
constexpr GLsizei kInstanceStride = sizeof(InstanceData);
// 16 floats of matrix, three rows of 3, a colour of 4 and one rim value: 16 + 9 + 4 + 1 = 30.
// AddBinding writes part of this layout as plain numbers, so padding or a new field has to stop
// the build here.
static_assert(sizeof(InstanceData) == 30 * sizeof(float));
// Two floats of position, two of uv, four colour bytes and one more float: 8 + 8 + 4 + 4 = 24, as
// the attribute offsets in Init expect.
static_assert(sizeof(UiVertex) == 24);

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Clamping first keeps a negative base out of pow, which would give NaN. A channel of 0.5 becomes
// about 0.218. Light intensity is multiplied in afterwards, so a light can still go above 1.
float ToLinear(float c) { return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f); }

// A mipmapped filter is chosen only when the sampler has mipmaps: GL treats a texture with missing
// levels as incomplete under such a filter. Without mipmaps, Trilinear therefore comes out the
// same as Bilinear.
GLint MinFilter(const SamplerDesc& s) {
    switch (s.filter) {
        case FilterMode::Point: return s.mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        case FilterMode::Bilinear: return s.mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        case FilterMode::Trilinear: return s.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    }
    // Reached only by a value outside the enumerators.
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

// Driver logs can run to many lines; the error text keeps the first. A log with no newline is
// returned whole.
std::string FirstLine(const std::string& log) {
    size_t end = log.find('\n');
    return end == std::string::npos ? log : log.substr(0, end);
}

}  // namespace

// Before ready_ is set the GL entry points may not be loaded, so nothing may be called. Meshes,
// textures and render targets held in Resources are not freed here; they go through Release.
GlRenderer::~GlRenderer() {
    if (!ready_) return;
    for (const Program* p : {&lit_, &litSkinned_, &depth_, &depthSkinned_, &ui_, &copy_})
        if (p->id) gl.DeleteProgram(p->id);
    GLuint buffers[] = {boneBuffer_, uiBuffer_, quadBuffer_};
    // GL ignores zero names in the delete calls, so this also works after an Init that stopped
    // halfway.
    gl.DeleteBuffers(3, buffers);
    GLuint vaos[] = {uiVao_, quadVao_, copyVao_};
    gl.DeleteVertexArrays(3, vaos);
    GLuint textures[] = {shadowTexture_, screen_.color, scene_.color};
    gl.DeleteTextures(3, textures);
    GLuint fbos[] = {shadowFbo_, screen_.fbo, scene_.fbo};
    gl.DeleteFramebuffers(3, fbos);
    GLuint depths[] = {screen_.depth, scene_.depth};
    gl.DeleteRenderbuffers(2, depths);
}

// ---- the state cache

void GlRenderer::Use(const Program& p) {
    // Program ids compare equal only if nothing changed the program behind the cache, which is why
    // BuildProgram writes state_.program itself.
    if (state_.program == p.id) return;
    gl.UseProgram(p.id);
    state_.program = p.id;
}

void GlRenderer::BindVao(GLuint vao) {
    if (state_.vao == vao) return;
    gl.BindVertexArray(vao);
    state_.vao = vao;
}

// The array buffer binding is not part of a vertex array, so it is cached apart from the VAO and
// survives a change of VAO.
void GlRenderer::BindArrayBuffer(GLuint buffer) {
    if (state_.arrayBuffer == buffer) return;
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    state_.arrayBuffer = buffer;
}

void GlRenderer::BindFramebuffer(GLuint fbo) {
    if (state_.framebuffer == fbo) return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    state_.framebuffer = fbo;
}

// Each unit remembers its own texture, so changing the material's texture on unit 0 leaves the
// shadow map on unit 1 in place.
void GlRenderer::BindTexture(int unit, GLuint texture) {
    if (state_.texture[unit] == texture) return;
    if (state_.unit != unit) {
        gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        state_.unit = unit;
    }
    gl.BindTexture(GL_TEXTURE_2D, texture);
    state_.texture[unit] = texture;
}

void GlRenderer::SetViewport(int x, int y, int w, int h) {
    int* v = state_.viewport;
    if (v[0] == x && v[1] == y && v[2] == w && v[3] == h) return;
    gl.Viewport(x, y, w, h);
    v[0] = x, v[1] = y, v[2] = w, v[3] = h;
}

void GlRenderer::SetCap(Cap cap, bool on) {
    // Indexed by Cap, so the order here must follow that enum.
    static constexpr GLenum kCaps[] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL};
    int8_t& known = state_.cap[cap];
    // known holds 0 or 1 once the state has been set; any other value matches neither and forces
    // the GL call.
    if (known == int8_t(on)) return;
    if (on)
        gl.Enable(kCaps[cap]);
    else
        gl.Disable(kCaps[cap]);
    known = int8_t(on);
}

void GlRenderer::SetDepthMask(bool on) {
    if (state_.depthMask == int8_t(on)) return;
    gl.DepthMask(on ? GL_TRUE : GL_FALSE);
    state_.depthMask = int8_t(on);
}

void GlRenderer::SetAlphaBlendFunc() {
    // One blend function is used throughout, so a flag is enough to remember it.
    if (state_.blendFunc) return;
    // Alpha has its own source factor of ONE so that coverage adds up: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75. With SRC_ALPHA it would give 0.5 and leave the target too
    // transparent.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    state_.blendFunc = true;
}

// Sends n floats to one uniform unless the program already holds the same bits. Sizes 1 to 4 are
// scalars and vectors; any other n is sent as a 4x4 matrix, so v must then hold 16 floats.
void GlRenderer::SetUniform(Program& p, Uniform u, const float* v, int n) {
    const GLint loc = p.location[u];
    // The linker drops uniforms a shader does not use, and GL reports those as -1.
    if (loc < 0) return;
    // Programs are this renderer's own, so what they hold outlives frames.
    if (p.known[u] && std::memcmp(p.value[u], v, sizeof(float) * size_t(n)) == 0) return;
    std::memcpy(p.value[u], v, sizeof(float) * size_t(n));
    p.known[u] = true;
    // glUniform writes to the current program, so p must be in use first. When the value is
    // unchanged this line is not reached, so callers must still call Use before they draw.
    Use(p);
    switch (n) {
        case 1: gl.Uniform1f(loc, v[0]); break;
        case 2: gl.Uniform2f(loc, v[0], v[1]); break;
        case 3: gl.Uniform3f(loc, v[0], v[1], v[2]); break;
        case 4: gl.Uniform4f(loc, v[0], v[1], v[2], v[3]); break;
        default: gl.UniformMatrix4fv(loc, 1, GL_FALSE, v); break;
    }
}

// Compiles both stages from the shared bodies plus defines, links them, then looks up everything
// later code needs by index. On failure p.id is 0 and error, if given, holds the stage and the
// first line of the driver's log.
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
            // The buffer starts zeroed and the last byte is held back, so the text stays
            // terminated even if the driver writes nothing.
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
    // GL keeps an attached shader alive until its program goes, so the names can be given up now
    // whether or not the link worked.
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    GLint ok = 0;
    gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
        if (error) *error = "program does not link: " + FirstLine(log);
        gl.DeleteProgram(p.id);
        // A zero id tells the destructor that there is no program to delete.
        p.id = 0;
        return false;
    }
    auto loc = [&](const char* name) { return gl.GetUniformLocation(p.id, name); };
    // Listed in the order of the Uniform enum, since the index is what ties a name to its slot. A
    // new uniform needs its entry at the same position in both.
    static constexpr const char* kNames[kUniformCount] = {
        "uViewProj", "uShadowMatrix", "uUvTransform", "uLightDir", "uNormalOffset",
        "uLightColor", "uSkyColor", "uGroundColor", "uCameraPos", "uUnlit",
        "uShadowOn", "uShadowStrength", "uShadowTexel", "uTargetSize"};
    for (int u = 0; u < kUniformCount; ++u) {
        p.location[u] = loc(kNames[u]);
        // A newly linked program holds none of the cached values, so the first SetUniform for each
        // slot must go through.
        p.known[u] = false;
    }
    p.mainTex = loc("uMainTex");
    p.shadowMap = loc("uShadowMap");
    p.texture = loc("uTexture");
    GLuint block = gl.GetUniformBlockIndex(p.id, "Bones");
    // Programs without an active Bones block skip this. The others read binding point 0, where
    // DrawMeshBatch attaches the bone buffer.
    if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(p.id, block, 0);
    // Sampler uniforms are set on the current program and never change afterwards: unit 0 for the
    // drawn texture, unit 1 for the shadow map. The direct call bypasses Use, so the cache is
    // updated by hand.
    gl.UseProgram(p.id);
    state_.program = p.id;
    if (p.mainTex >= 0) gl.Uniform1i(p.mainTex, 0);
    if (p.shadowMap >= 0) gl.Uniform1i(p.shadowMap, 1);
    if (p.texture >= 0) gl.Uniform1i(p.texture, 0);
    return true;
}

// Loads the GL entry points, then creates what every frame shares. On false, error says why if it
// was given, and the destructor frees whatever exists once ready_ is set.
bool GlRenderer::Init(const RenderContext& context, int shadowMapSize, std::string* error) {
    api_ = context.api;
    defaultFramebuffer_ = context.hasDefaultFramebuffer;
    if (api_ == GraphicsApi::None || !context.loader) {
        if (error) *error = "no graphics context";
        return false;
    }
    if (!gl.Load(context.loader, error)) return false;
    // GL returns a null version string when no context is current, which is cheaper to learn here
    // than through failing shader builds.
    if (!gl.GetString(GL_VERSION)) {
        if (error) *error = "the GL context is not current";
        return false;
    }
    const char* skinned = "#define SKINNED\n";
    std::string why;
    // The && chain stops at the first program that fails, so why describes that one.
    bool ok = BuildProgram(lit_, kMeshVertexShader, kMeshFragmentShader, "", &why) &&
              BuildProgram(litSkinned_, kMeshVertexShader, kMeshFragmentShader, skinned, &why) &&
              BuildProgram(depth_, kDepthVertexShader, kDepthFragmentShader, "", &why) &&
              BuildProgram(depthSkinned_, kDepthVertexShader, kDepthFragmentShader, skinned, &why) &&
              BuildProgram(ui_, kUiVertexShader, kUiFragmentShader, "", &why) &&
              BuildProgram(copy_, kCopyVertexShader, kCopyFragmentShader, "", &why);
    ready_ = true;  // from here the destructor cleans up whatever was made
    ForgetState();
    if (!ok) {
        if (error) *error = why;
        return false;
    }

    GLuint buffers[3];
    gl.GenBuffers(3, buffers);
    boneBuffer_ = buffers[0];
    uiBuffer_ = buffers[1];
    quadBuffer_ = buffers[2];
    gl.BindBuffer(GL_UNIFORM_BUFFER, boneBuffer_);
    // Room for kMaxBones matrices of 64 bytes each. The storage is made once and DrawMeshBatch
    // overwrites its start, so a batch must not bring more bones than this.
    gl.BufferData(GL_UNIFORM_BUFFER, kMaxBones * 64, nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_UNIFORM_BUFFER, 0);

    // No attributes: the copy's triangle comes from the vertex index.
    gl.GenVertexArrays(1, &copyVao_);
    // The 2D pass and the full-target quad (scene stretch, blits) each keep
    // their own buffer, so neither overwrites what the other holds.
    GLuint vaos[2];
    gl.GenVertexArrays(2, vaos);
    uiVao_ = vaos[0];
    quadVao_ = vaos[1];
    // Both arrays describe the same UiVertex layout and differ only in the buffer they read.
    // VertexAttribPointer records the buffer bound at that moment, so the bind has to come first.
    for (auto [vao, buffer] : {std::pair{uiVao_, uiBuffer_}, std::pair{quadVao_, quadBuffer_}}) {
        gl.BindVertexArray(vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(0));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(8));
        gl.EnableVertexAttribArray(2);
        // Normalised bytes: 255 reaches the shader as 1.0.
        gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), Offset(16));
        gl.EnableVertexAttribArray(3);
        gl.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(20));
    }
    gl.BindVertexArray(0);

    // Anything below 16, zero and negatives included, becomes 16, so the texture always has a
    // valid size.
    shadowSize_ = std::max(shadowMapSize, 16);
    gl.GenTextures(1, &shadowTexture_);
    gl.BindTexture(GL_TEXTURE_2D, shadowTexture_);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                  GL_UNSIGNED_INT, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup returns how the given depth compares with the stored one
    // instead of the depth itself: lit where reference <= stored.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.GenFramebuffers(1, &shadowFbo_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // The framebuffer has depth alone, so colour drawing and reading are turned off; some GL
    // versions call it incomplete otherwise.
    GLenum none = GL_NONE;
    gl.DrawBuffers(1, &none);
    gl.ReadBuffer(GL_NONE);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the status is tested, so the failure path does not leave it bound either.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error) *error = "the shadow map framebuffer is incomplete";
        return false;
    }
    // GL keeps an error until it is asked for, so one question covers the calls above.
    GLenum err = gl.GetError();
    if (err != GL_NO_ERROR) {
        if (error) *error = "GL error " + std::to_string(err) + " while setting up";
        return false;
    }
    // The setup above bound objects directly through gl, so the cache no longer matches the
    // context.
    ForgetState();
    return true;
}

// Makes one vertex array with its own instance buffer, reading the mesh's shared vertex and index
// buffers. mesh.vbo and mesh.ibo must already exist, though they may still be empty. Attributes 0
// to 3 advance per vertex, 4 to 12 per instance.
bool GlRenderer::AddBinding(MeshRecord& mesh) {
    InstanceBinding b;
    gl.GenVertexArrays(1, &b.vao);
    gl.GenBuffers(1, &b.buffer);
    if (!b.vao || !b.buffer) return false;
    BindVao(b.vao);
    BindArrayBuffer(mesh.vbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, Offset(0));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, Offset(12));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride, Offset(24));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kVertexStride, Offset(32));
    // Recorded in the vertex array just bound, so later draws need only BindVao to find their
    // indices.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    // The pointers set from here on read the instance buffer, because each one captures the array
    // buffer bound at the time.
    BindArrayBuffer(b.buffer);
    // A matrix attribute fills one slot per four floats: slots 4 to 7 at bytes 0, 16, 32 and 48.
    for (GLuint i = 0; i < 4; ++i) {
        gl.EnableVertexAttribArray(4 + i);
        gl.VertexAttribDivisor(4 + i, 1);
        gl.VertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, kInstanceStride, Offset(i * 16));
    }
    // Slots 8 to 10 at bytes 64, 76 and 88, ending at byte 100.
    for (GLuint i = 0; i < 3; ++i) {
        gl.EnableVertexAttribArray(8 + i);
        gl.VertexAttribDivisor(8 + i, 1);
        gl.VertexAttribPointer(8 + i, 3, GL_FLOAT, GL_FALSE, kInstanceStride, Offset(64 + i * 12));
    }
    gl.EnableVertexAttribArray(11);
    gl.VertexAttribDivisor(11, 1);
    gl.VertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, kInstanceStride, Offset(offsetof(InstanceData, color)));
    gl.EnableVertexAttribArray(12);
    gl.VertexAttribDivisor(12, 1);
    gl.VertexAttribPointer(12, 1, GL_FLOAT, GL_FALSE, kInstanceStride, Offset(offsetof(InstanceData, rim)));
    mesh.bindings.push_back(std::move(b));
    return true;
}

// Uploads the mesh if its data is new and reports whether it can be drawn. With nothing pending, a
// mesh without bindings has no GL objects, as after Release, and is refused until new data is
// marked for upload.
bool GlRenderer::PrepareMesh(MeshRecord& mesh) {
    if (!mesh.uploadPending) return !mesh.bindings.empty();
    if (!mesh.vbo) {
        GLuint b[2];
        gl.GenBuffers(2, b);
        mesh.vbo = b[0];
        mesh.ibo = b[1];
    }
    // The element buffer is vertex array state: its data goes in with one
    // of the mesh's own arrays bound.
    if (mesh.bindings.empty() && !AddBinding(mesh)) return false;
    const MeshData& d = mesh.data;
    std::vector<float> v;
    // Nine floats per vertex: a triangle's three vertices make 27 floats, or 108 bytes.
    v.reserve(d.positions.size() * 9);
    for (size_t i = 0; i < d.positions.size(); ++i) {
        Vec3 p = d.positions[i];
        // Streams that are missing get a default: an upward normal, uv 0,0 and bone 0. A stream
        // that is present must be as long as positions, since it is read with the same index.
        Vec3 n = d.normals.empty() ? Vec3{0, 1, 0} : d.normals[i];
        Vec2 uv = d.uvs.empty() ? Vec2{0, 0} : d.uvs[i];
        float bone = d.boneIndices.empty() ? 0.0f : float(d.boneIndices[i]);
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, bone});
    }
    BindVao(mesh.bindings.front().vao);
    BindArrayBuffer(mesh.vbo);
    // The buffer names stay the same on a second upload, so every existing binding sees the new
    // data without being rebuilt.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                  GL_STATIC_DRAW);
    mesh.uploadPending = false;
    // Another upload therefore needs data filled in again, not just the pending flag. Draws take
    // the index count from mesh.info, which stays.
    mesh.data = {};  // the GPU has it now
    return true;
}

// Hands out a separate binding for each draw of a mesh within a frame. A mesh drawn once for
// shadows and once by a camera uses bindings 0 and 1, and gets the same two next frame, so a still
// scene finds its instances already uploaded. The pointer lasts only until the next call for this
// mesh, because adding a binding can move the vector.
InstanceBinding* GlRenderer::NextBinding(MeshRecord& mesh) {
    if (mesh.bindingFrame != frame_) {
        mesh.bindingFrame = frame_;
        mesh.bindingsUsed = 0;
    }
    if (mesh.bindingsUsed == mesh.bindings.size() && !AddBinding(mesh)) return nullptr;
    return &mesh.bindings[mesh.bindingsUsed++];
}

// The levels below the first, each the 2x2 average of the one above, made
// here rather than by glGenerateMipmap: a software GL driver draws each level
// as a pass of its own and builds the shaders for it on first use (about
// 120 ms of a desktop window's first frame under Mesa). The levels are then
// the same on every driver, and the same as Resample's.
void GlRenderer::UploadMipChain(const Image& base) {
    Image level = Downsample(base);
    for (int i = 1;; ++i) {
        gl.TexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      level.pixels.data());
        // The chain has to reach 1x1, or GL counts the texture as incomplete under a mipmapped
        // filter.
        if (level.width == 1 && level.height == 1) break;
        level = Downsample(level);
    }
}

// Returns the GL name to bind, after uploading pixels or sampler settings that changed, or 0 if
// there is nothing to show. Callers must handle 0: meshes fall back to white, 2D batches are
// skipped.
uint32_t GlRenderer::PrepareTexture(TextureRecord& t) {
    if (t.owner) return t.gl;  // a render target's colour, made with the target
    if (t.pixels.Empty()) return 0;
    if (!t.gl) gl.GenTextures(1, &t.gl);
    BindTexture(0, t.gl);
    if (t.info.uploadPending) {
        // Rows lie back to back in the image, with no padding between them.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.pixels.width, t.pixels.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      t.pixels.pixels.data());
        if (t.info.sampler.mipmaps) UploadMipChain(t.pixels);
        t.info.mipCount = t.info.sampler.mipmaps ? MipCount(t.pixels.width, t.pixels.height) : 1;
        t.info.uploadPending = false;
        // A new texture starts with GL's default filter, which expects mipmaps, so the sampler
        // must be applied after the first upload.
        t.samplerDirty = true;
    }
    if (t.samplerDirty) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(t.info.sampler));
        // Magnification has no mip levels to choose from, so only Point differs here.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                         t.info.sampler.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlWrap(t.info.sampler.wrap));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlWrap(t.info.sampler.wrap));
        t.samplerDirty = false;
    }
    return t.gl;
}

// Builds a target's GL objects on first use. Its colour is an ordinary texture record, which lets
// materials and 2D batches sample the result; without that record the target cannot be made.
bool GlRenderer::MakeTarget(RenderTargetRecord& target, Resources& res) {
    if (target.fbo) return true;
    TextureRecord* color = res.textures.Get(target.color);
    if (!color) return false;
    gl.GenTextures(1, &color->gl);
    BindTexture(0, color->gl);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, so the filter must be one that needs no mipmaps.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.GenFramebuffers(1, &target.fbo);
    BindFramebuffer(target.fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->gl, 0);
    if (target.depth) {
        gl.GenRenderbuffers(1, &target.depthBuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, target.depthBuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target.width, target.height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depthBuffer);
    }
    bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The first error is kept; later ones are often just its consequences.
    if (!ok && lastError.empty()) lastError = "a render target framebuffer is incomplete";
    return ok;
}

// Binds one of the renderer's own targets, giving it new storage when the size changes. The GL
// names are made once and kept: going from 1280x720 to 640x360 respecifies the same texture and
// depth buffer.
void GlRenderer::BindTarget(Target& t, int width, int height, bool stretched, const char* name) {
    if (!t.fbo || width != t.width || height != t.height) {
        if (!t.fbo) {
            gl.GenFramebuffers(1, &t.fbo);
            gl.GenTextures(1, &t.color);
            gl.GenRenderbuffers(1, &t.depth);
        }
        BindTexture(0, t.color);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Stretched over the screen: filtered, so the edges do not turn to steps.
        const GLint filter = stretched ? GL_LINEAR : GL_NEAREST;
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        if (stretched) {
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        gl.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        BindFramebuffer(t.fbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        // The check runs only after storage changes, not on each bind.
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && lastError.empty())
            lastError = std::string("the ") + name + "'s framebuffer is incomplete";
        t.width = width;
        t.height = height;
    }
    BindFramebuffer(t.fbo);
}

void GlRenderer::BindScreen(int width, int height) {
    if (defaultFramebuffer_) {
        BindFramebuffer(0);
        // The size is still recorded, because ReadScreen uses it to know how much to read.
        screen_.width = width;
        screen_.height = height;
        return;
    }
    BindTarget(screen_, width, height, false, "screen");
}

void GlRenderer::BindScene(int width, int height) { BindTarget(scene_, width, height, true, "scene"); }

// Draws a texture over the whole of the bound framebuffer with the 2D program. The corners are in
// pixels and uTargetSize tells the shader how large the target is, so the quad's contents change
// only with that size.
void GlRenderer::DrawTextureQuad(GLuint texture, int width, int height) {
    float w = float(width), h = float(height);
    const UiVertex quad[6] = {{0, 0, 0, 0, {255, 255, 255, 255}, -1}, {w, 0, 1, 0, {255, 255, 255, 255}, -1},
                              {w, h, 1, 1, {255, 255, 255, 255}, -1}, {0, 0, 0, 0, {255, 255, 255, 255}, -1},
                              {w, h, 1, 1, {255, 255, 255, 255}, -1}, {0, h, 0, 1, {255, 255, 255, 255}, -1}};
    SetViewport(0, 0, width, height);
    SetCap(kScissorTest, false);
    SetCap(kDepthTest, false);
    SetCap(kBlend, false);
    SetCap(kCullFace, false);
    SetUniform(ui_, kTargetSize, w, h);
    // SetUniform switches programs only when it sends something; with the same size as last time,
    // this line does the switch.
    Use(ui_);
    BindVao(quadVao_);
    // Blits to targets of one size reuse the buffer; the size test also covers the first call,
    // when nothing is held.
    if (quadContents_.size() != 6 || std::memcmp(quadContents_.data(), quad, sizeof quad) != 0) {
        BindArrayBuffer(quadBuffer_);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        quadContents_.assign(quad, quad + 6);
    }
    BindTexture(0, texture);
    gl.DrawArrays(GL_TRIANGLES, 0, 6);
    // Mesh drawing expects the depth test on, so whoever turns it off puts it back.
    SetCap(kDepthTest, true);
    ++calls_;
}

// Covers the bound framebuffer with one triangle of three vertices and no buffers. Blending is
// off, so the texture replaces what was there. The target must be bound first and must not be the
// texture's own framebuffer.
void GlRenderer::CopyTexture(GLuint texture, int width, int height) {
    SetViewport(0, 0, width, height);
    SetCap(kScissorTest, false);
    SetCap(kDepthTest, false);
    SetCap(kBlend, false);
    SetCap(kCullFace, false);
    Use(copy_);
    BindVao(copyVao_);
    BindTexture(0, texture);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    SetCap(kDepthTest, true);
    ++calls_;
}

// Sends the values that hold for a whole pass. DrawMeshBatch calls it the first time a program is
// used in a pass, and p.pass marks it done. A null camera means the shadow pass, which needs only
// the light's matrix.
void GlRenderer::SetFrameUniforms(Program& p, const FramePlan& plan, const PlannedCamera* cam) {
    p.pass = pass_;
    if (!cam) {
        SetUniformMatrix(p, kViewProj, plan.shadow.viewProjection.m);
        return;
    }
    SetUniformMatrix(p, kViewProj, cam->viewProjection.m);
    SetUniform(p, kCameraPos, cam->desc.position.x, cam->desc.position.y, cam->desc.position.z);
    if (plan.hasLight) {
        const LightDesc& l = plan.light;
        // The light's direction points away from it; the shader is given the opposite, towards the
        // light.
        Vec3 towards = -l.direction.Normalized();
        SetUniform(p, kLightDir, towards.x, towards.y, towards.z);
        SetUniform(p, kLightColor, ToLinear(l.color.r) * l.intensity, ToLinear(l.color.g) * l.intensity,
                   ToLinear(l.color.b) * l.intensity);
        SetUniform(p, kSkyColor, ToLinear(l.ambientSky.r), ToLinear(l.ambientSky.g), ToLinear(l.ambientSky.b));
        SetUniform(p, kGroundColor, ToLinear(l.ambientGround.r), ToLinear(l.ambientGround.g),
                   ToLinear(l.ambientGround.b));
        SetUniform(p, kShadowStrength, std::clamp(l.shadowStrength, 0.0f, 1.0f));
    } else {
        // No light in the scene: an even, bright ambient so nothing goes black.
        SetUniform(p, kLightDir, 0, 1, 0);
        SetUniform(p, kLightColor, 0, 0, 0);
        SetUniform(p, kSkyColor, 0.9f, 0.9f, 0.9f);
        SetUniform(p, kGroundColor, 0.7f, 0.7f, 0.7f);
        SetUniform(p, kShadowStrength, 0);
    }
    // Shadow map texture space: clip space scaled and moved into 0..1.
    Mat4 bias;
    // Scale by a half, then add a half: -1 becomes 0, 0 becomes 0.5 and 1 becomes 1. Depth is
    // moved too, since the shadow map stores 0..1.
    bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
    bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
    Mat4 shadowMatrix = bias * plan.shadow.viewProjection;
    SetUniformMatrix(p, kShadowMatrix, shadowMatrix.m);
    // One texel as a fraction of the map: 1/2048, about 0.0005, for a map of 2048.
    SetUniform(p, kShadowTexel, 1.0f / shadowSize_, 1.0f / shadowSize_);
    SetUniform(p, kNormalOffset, plan.shadow.texelWorld);
}

// Draws one batch of instances of a mesh, in colour or depth only. A missing mesh or material
// skips the batch quietly. The pass state, pass_ and passCamera_, must be set by Execute
// beforehand.
void GlRenderer::DrawMeshBatch(const DrawBatch& b, const FramePlan& plan, Resources& res, bool depthOnly,
                               TextureHandle white) {
    MeshRecord* mesh = res.meshes.Get(b.mesh);
    if (!mesh || !PrepareMesh(*mesh)) return;
    const MaterialDesc* mat = nullptr;
    if (!depthOnly) {
        mat = res.materials.Get(b.material);
        if (!mat) return;
    }
    // Taken only after the checks above, so a skipped batch does not use up a binding and shift
    // those of later draws.
    InstanceBinding* binding = NextBinding(*mesh);
    if (!binding) return;
    // A negative firstBone marks a batch without a skeleton.
    bool skinned = b.firstBone >= 0;
    Program& p = depthOnly ? (skinned ? depthSkinned_ : depth_) : (skinned ? litSkinned_ : lit_);
    // The pass number differs if this program has not yet been used in the current pass, so its
    // camera values are old.
    if (p.pass != pass_) SetFrameUniforms(p, plan, passCamera_);
    // The colour and rim come with each instance: a batch of sharing
    // materials draws with the state of its first, which all its others have.
    if (mat) {
        SetUniform(p, kUvTransform, mat->textureScale.x, mat->textureScale.y, mat->textureOffset.x,
                   mat->textureOffset.y);
        SetUniform(p, kUnlit, mat->shading == Shading::Unlit ? 1.0f : 0.0f);
        SetUniform(p, kShadowOn, plan.shadow.active && b.receiveShadows ? 1.0f : 0.0f);
        SetCap(kCullFace, !mat->doubleSided);
        uint32_t tex = 0;
        // White stands in when the material has no texture or its texture has nothing to show yet,
        // leaving the instance colour as it is.
        if (TextureRecord* t = res.textures.Get(mat->Texture(kMainTexture))) tex = PrepareTexture(*t);
        if (!tex)
            if (TextureRecord* w = res.textures.Get(white)) tex = PrepareTexture(*w);
        BindTexture(0, tex);
    }
    // Every uniform above may have been unchanged, in which case no SetUniform call switched to p.
    Use(p);
    if (skinned && plan.bones) {
        if (!state_.bonesBound) {
            // Also the generic binding the data goes through.
            gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, boneBuffer_);
            state_.bonesBound = true;
        }
        // Skinned batches share the one bone buffer, so each writes its own matrices at the start
        // just before it draws.
        gl.BufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(b.boneCount * sizeof(Mat4)), &(*plan.bones)[size_t(b.firstBone)]);
    }
    const InstanceData* first = plan.instances.data() + b.firstInstance;
    const size_t bytes = size_t(b.instanceCount) * sizeof(InstanceData);
    std::vector<InstanceData>& held = binding->contents;
    // The sizes are compared first, so memcmp does not read past the held copy. A new binding
    // holds nothing and thus uploads.
    if (held.size() != b.instanceCount || std::memcmp(held.data(), first, bytes) != 0) {
        BindArrayBuffer(binding->buffer);
        // New storage each time: the driver need not wait for draws still reading the old.
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), first, GL_STREAM_DRAW);
        held.assign(first, first + b.instanceCount);
    }
    BindVao(binding->vao);
    // The null pointer is a byte offset of 0 into the element buffer recorded in the vertex array.
    gl.DrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh->info.indexCount), GL_UNSIGNED_INT, nullptr,
                             GLsizei(b.instanceCount));
    ++calls_;
}

// Draws the 2D batches over the finished screen. All vertices go up in one buffer and each batch
// draws a range of it. There is no depth test, so the order of the batches decides what lies on
// top.
void GlRenderer::DrawUi(const FramePlan& plan, Resources& res) {
    if (plan.uiBatches.empty()) return;
    BindScreen(plan.width, plan.height);
    SetViewport(0, 0, plan.width, plan.height);
    SetCap(kDepthTest, false);
    SetCap(kCullFace, false);
    SetCap(kBlend, true);
    SetAlphaBlendFunc();
    SetUniform(ui_, kTargetSize, float(plan.width), float(plan.height));
    Use(ui_);
    BindVao(uiVao_);
    const std::vector<UiVertex>& v = plan.uiVertices;
    // The vertices are compared with last frame's, so a still interface is not uploaded again.
    if (uiContents_.size() != v.size() || v.empty() || std::memcmp(uiContents_.data(), v.data(), v.size() * sizeof(UiVertex)) != 0) {
        BindArrayBuffer(uiBuffer_);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(UiVertex)), v.data(), GL_STREAM_DRAW);
        uiContents_ = v;
    }
    for (const UiBatch& b : plan.uiBatches) {
        TextureRecord* t = res.textures.Get(b.texture);
        uint32_t tex = t ? PrepareTexture(*t) : 0;
        // Unlike a mesh, a batch without a usable texture is left out and does not count as a
        // call.
        if (!tex) continue;
        BindTexture(0, tex);
        gl.DrawArrays(GL_TRIANGLES, GLint(b.firstVertex), GLsizei(b.vertexCount));
        ++calls_;
    }
    SetCap(kBlend, false);
    SetCap(kDepthTest, true);
}

// Counting uses two arrays: gl adds to counts_ while a frame runs, and Execute copies the result
// to frameCounts_ at its end. Clearing the latter keeps old numbers from showing up after a
// switch. Counting stays off until Init has made the renderer ready.
void GlRenderer::CountCalls(bool on) {
    counting_ = on && ready_;
    gl.CountCalls(counting_ ? counts_ : nullptr);
    std::fill(std::begin(frameCounts_), std::end(frameCounts_), 0u);
}

// Sorts the last frame's counts into groups. Some entries, such as Clear, are in no group, so the
// total can exceed the sum of the others.
GlCallStats GlRenderer::FrameCalls() const {
    GlCallStats s;
    if (!counting_) return s;
    auto n = [&](GlEntry e) { return int(frameCounts_[static_cast<int>(e)]); };
    for (int i = 0; i < kGlEntryCount; ++i) s.total += int(frameCounts_[i]);
    s.vertexAttribPointer = n(GlEntry::VertexAttribPointer);
    s.useProgram = n(GlEntry::UseProgram);
    s.bindTexture = n(GlEntry::BindTexture);
    for (GlEntry e : {GlEntry::Uniform1f, GlEntry::Uniform1i, GlEntry::Uniform2f, GlEntry::Uniform3f,
                      GlEntry::Uniform4f, GlEntry::UniformMatrix4fv})
        s.uniforms += n(e);
    s.draws = n(GlEntry::DrawArrays) + n(GlEntry::DrawElementsInstanced);
    s.bindVertexArray = n(GlEntry::BindVertexArray);
    s.bufferUploads = n(GlEntry::BufferData) + n(GlEntry::BufferSubData);
    for (GlEntry e : {GlEntry::Enable, GlEntry::Disable, GlEntry::BlendFuncSeparate, GlEntry::DepthFunc,
                      GlEntry::DepthMask, GlEntry::ColorMask, GlEntry::CullFace, GlEntry::FrontFace,
                      GlEntry::PolygonOffset})
        s.stateChanges += n(e);
    return s;
}

// Draws the plan and returns the number of draw calls. The order matters: the shadow map must be
// finished before cameras sample it, and the scene picture before it is copied under the 2D pass.
int GlRenderer::Execute(const FramePlan& plan, Resources& res, TextureHandle white) {
    calls_ = 0;
    if (!ready_) return 0;
    // Calls made between frames, by Blit for example, are dropped from the count here.
    if (counting_) std::fill(std::begin(counts_), std::end(counts_), 0u);
    // Other code may have used the context since the last frame, so nothing cached can be assumed.
    ForgetState();
    // A new frame number makes NextBinding start again from each mesh's first binding.
    ++frame_;
    // A minimised window may have size 0, for which storage and viewports make no sense.
    int width = std::max(plan.width, 1), height = std::max(plan.height, 1);
    SetCap(kDepthTest, true);
    gl.DepthFunc(GL_LEQUAL);
    gl.FrontFace(GL_CW);  // meshes wind clockwise seen from the front
    gl.CullFace(GL_BACK);
    SetCap(kBlend, false);
    // glClear obeys the colour and depth masks, so both must be open before the first clear.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    SetDepthMask(true);

    if (plan.shadow.active) {
        BindFramebuffer(shadowFbo_);
        SetViewport(0, 0, shadowSize_, shadowSize_);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        // Both faces, so open meshes (planes, quads) cast too; the slope offset keeps lit faces clean.
        SetCap(kCullFace, false);
        SetCap(kPolygonOffset, true);
        gl.PolygonOffset(1.5f, 2.0f);
        // A new pass number makes each program fetch its frame values again on first use.
        ++pass_;
        passCamera_ = nullptr;
        for (const DrawBatch& b : plan.shadow.casters) DrawMeshBatch(b, plan, res, true, white);
        // Left on, the offset would also shift the depth of the cameras' meshes.
        SetCap(kPolygonOffset, false);
    }
    // Bound once for all cameras, as materials change only unit 0. It comes after the shadow pass,
    // when the texture is no longer being drawn into.
    BindTexture(1, shadowTexture_);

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
        SetViewport(0, 0, sceneW, sceneH);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    for (const PlannedCamera& cam : plan.cameras) {
        if (cam.toScreen) {
            // Bound again for each screen camera, since the one before may have drawn into a
            // render target. The cache makes a repeat free.
            bindScene();
        } else {
            RenderTargetRecord* t = res.targets.Get(cam.desc.target);
            if (!t || !MakeTarget(*t, res)) continue;
            BindFramebuffer(t->fbo);
        }
        SetViewport(cam.viewportX, cam.viewportY, cam.viewportWidth, cam.viewportHeight);
        if (cam.desc.clear != ClearMode::Nothing) {
            // glClear ignores the viewport but respects the scissor. Without it, a camera on the
            // right half of a split screen would wipe the left half.
            SetCap(kScissorTest, true);
            gl.Scissor(cam.viewportX, cam.viewportY, cam.viewportWidth, cam.viewportHeight);
            // Depth is cleared in both remaining modes; colour only in ColorAndDepth, so a camera
            // can draw over an earlier one's picture.
            GLbitfield bits = GL_DEPTH_BUFFER_BIT;
            if (cam.desc.clear == ClearMode::ColorAndDepth) {
                const Color& c = cam.desc.clearColor;
                gl.ClearColor(c.r, c.g, c.b, c.a);
                bits |= GL_COLOR_BUFFER_BIT;
            }
            gl.Clear(bits);
            SetCap(kScissorTest, false);
        }
        ++pass_;
        // Points into the plan and is read by DrawMeshBatch, so it is valid only while this camera
        // is being drawn.
        passCamera_ = &cam;
        for (const DrawBatch& b : cam.opaque) DrawMeshBatch(b, plan, res, false, white);
        if (!cam.transparent.empty()) {
            SetCap(kBlend, true);
            SetAlphaBlendFunc();
            // Transparent surfaces are still tested against the opaque ones, but do not write
            // depth, so they cannot hide each other.
            SetDepthMask(false);
            for (const DrawBatch& b : cam.transparent) DrawMeshBatch(b, plan, res, false, white);
            // Must be back on before the next camera: with the mask off, its depth clear would do
            // nothing.
            SetDepthMask(true);
            SetCap(kBlend, false);
        }
    }
    if (plan.sceneOffscreen) {
        // The copy reads the scene texture, so its own framebuffer has to be unbound first.
        BindScreen(width, height);
        CopyTexture(scene_.color, width, height);
    }
    DrawUi(plan, res);
    // With no array bound, later element buffer binds cannot alter one of ours.
    BindVao(0);
    // Asking for errors waits for the GPU (in a browser, for the whole frame),
    // so ask only now and then; errors stick until asked, so none is missed.
    if (lastError.empty() && errorCheckCountdown_-- <= 0) {
        // The countdown is tested before it drops: if the constant were 3, frames at 3, 2 and 1
        // skip the check and the one at 0 asks. Once lastError is set, checks stop until it is
        // emptied.
        errorCheckCountdown_ = kFramesBetweenErrorChecks;
        GLenum err = gl.GetError();
        if (err != GL_NO_ERROR) lastError = "GL error " + std::to_string(err) + " while drawing a frame";
    }
    if (counting_) std::copy(std::begin(counts_), std::end(counts_), std::begin(frameCounts_));
    return calls_;
}

// Clears a target and draws the source over all of it. Returns the number of draws: 0 if the
// target cannot be made or the source has nothing to show.
int GlRenderer::Blit(TextureRecord& source, RenderTargetRecord& target, Resources& res, Color clear) {
    if (!ready_) return 0;
    ForgetState();
    if (!MakeTarget(target, res)) return 0;
    uint32_t tex = PrepareTexture(source);
    BindFramebuffer(target.fbo);
    SetViewport(0, 0, target.width, target.height);
    SetCap(kScissorTest, false);
    SetCap(kDepthTest, false);
    SetCap(kBlend, false);
    SetCap(kCullFace, false);
    // A clear is limited by these masks, and after ForgetState their values are unknown.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    SetDepthMask(true);
    gl.ClearColor(clear.r, clear.g, clear.b, clear.a);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The target has been cleared by now, so a source without pixels still leaves the clear colour
    // behind.
    if (!tex) return 0;
    DrawTextureQuad(tex, target.width, target.height);
    BindVao(0);
    return 1;
}

// Makes the target's GL objects ahead of its first draw, so a failure is known early.
bool GlRenderer::PrepareTarget(RenderTargetRecord& target, Resources& res) {
    if (!ready_) return false;
    ForgetState();
    return MakeTarget(target, res);
}

// Copies the target's colour into out. A target that was never made has nothing to read and gives
// false. The CPU waits here until the GPU has finished drawing.
bool GlRenderer::ReadTarget(RenderTargetRecord& target, Image& out) {
    if (!ready_ || !target.fbo) return false;
    ForgetState();
    out = Image(target.width, target.height);
    BindFramebuffer(target.fbo);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    // The image's rows are tightly packed, so GL must not pad them when writing.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    return gl.GetError() == GL_NO_ERROR;
}

bool GlRenderer::ReadScreen(Image& out) {
    // The size is set by BindScreen, so this fails until a frame has been drawn to the screen.
    if (!ready_ || screen_.width <= 0 || screen_.height <= 0) return false;
    ForgetState();
    if (defaultFramebuffer_) {
        BindFramebuffer(0);
        // The default framebuffer is read before the buffers are swapped; after a swap the back
        // buffer's contents are undefined.
        gl.ReadBuffer(GL_BACK);
    } else {
        if (!screen_.fbo) return false;
        BindFramebuffer(screen_.fbo);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    out = Image(screen_.width, screen_.height);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, screen_.width, screen_.height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    return gl.GetError() == GL_NO_ERROR;
}

void GlRenderer::Release(MeshRecord& mesh) {
    if (!ready_) return;
    // Deleting what is bound unbinds it, and the names may come back.
    ForgetState();
    // Every binding owns its vertex array and instance buffer; the vertex and index buffers are
    // shared and deleted once below.
    for (InstanceBinding& b : mesh.bindings) {
        gl.DeleteVertexArrays(1, &b.vao);
        gl.DeleteBuffers(1, &b.buffer);
    }
    mesh.bindings.clear();
    if (mesh.vbo) {
        GLuint b[2] = {mesh.vbo, mesh.ibo};
        gl.DeleteBuffers(2, b);
    }
    // Zero names make PrepareMesh create new buffers if data is marked for upload again.
    mesh.vbo = mesh.ibo = 0;
}

void GlRenderer::Release(TextureRecord& texture) {
    if (!ready_ || !texture.gl) return;
    ForgetState();
    gl.DeleteTextures(1, &texture.gl);
    // With the name at 0, a second Release does nothing and PrepareTexture makes a new texture
    // when asked.
    texture.gl = 0;
}

// Frees the framebuffer and depth buffer but not the colour, which belongs to its own
// TextureRecord and has its own Release.
void GlRenderer::Release(RenderTargetRecord& target) {
    if (!ready_) return;
    ForgetState();
    if (target.fbo) gl.DeleteFramebuffers(1, &target.fbo);
    if (target.depthBuffer) gl.DeleteRenderbuffers(1, &target.depthBuffer);
    // A zero fbo lets MakeTarget build the target afresh on its next use.
    target.fbo = target.depthBuffer = 0;
}

}  // namespace engine::render_internal
