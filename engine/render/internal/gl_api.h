// The GL 3.3 / GLES 3.0 entry points the renderer uses, loaded at run time
// through the platform's loader (no link-time GL symbols, so the same code
// serves a GLFW window and an EGL context).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

#include <cstdint>
#include <string>

#include "engine/render/graphics_api.h"

namespace engine::render_internal {

// X(UPPERCASE, Name): the entry point glName with the type PFNGLUPPERCASEPROC.
#define CRUSH_GL_FUNCTIONS(X)                                         \
    X(ACTIVETEXTURE, ActiveTexture)                                   \
    X(ATTACHSHADER, AttachShader)                                     \
    X(BINDBUFFER, BindBuffer)                                         \
    X(BINDBUFFERBASE, BindBufferBase)                                 \
    X(BINDFRAMEBUFFER, BindFramebuffer)                               \
    X(BINDRENDERBUFFER, BindRenderbuffer)                             \
    X(BINDTEXTURE, BindTexture)                                       \
    X(BINDVERTEXARRAY, BindVertexArray)                               \
    X(BLENDFUNCSEPARATE, BlendFuncSeparate)                           \
    X(BUFFERDATA, BufferData)                                         \
    X(BUFFERSUBDATA, BufferSubData)                                   \
    X(CHECKFRAMEBUFFERSTATUS, CheckFramebufferStatus)                 \
    X(CLEAR, Clear)                                                   \
    X(CLEARCOLOR, ClearColor)                                         \
    X(COLORMASK, ColorMask)                                           \
    X(COMPILESHADER, CompileShader)                                   \
    X(CREATEPROGRAM, CreateProgram)                                   \
    X(CREATESHADER, CreateShader)                                     \
    X(CULLFACE, CullFace)                                             \
    X(DELETEBUFFERS, DeleteBuffers)                                   \
    X(DELETEFRAMEBUFFERS, DeleteFramebuffers)                         \
    X(DELETEPROGRAM, DeleteProgram)                                   \
    X(DELETERENDERBUFFERS, DeleteRenderbuffers)                       \
    X(DELETESHADER, DeleteShader)                                     \
    X(DELETETEXTURES, DeleteTextures)                                 \
    X(DELETEVERTEXARRAYS, DeleteVertexArrays)                         \
    X(DEPTHFUNC, DepthFunc)                                           \
    X(DEPTHMASK, DepthMask)                                           \
    X(DISABLE, Disable)                                               \
    X(DRAWARRAYS, DrawArrays)                                         \
    X(DRAWBUFFERS, DrawBuffers)                                       \
    X(DRAWELEMENTSINSTANCED, DrawElementsInstanced)                   \
    X(ENABLE, Enable)                                                 \
    X(ENABLEVERTEXATTRIBARRAY, EnableVertexAttribArray)               \
    X(FINISH, Finish)                                                 \
    X(FRAMEBUFFERRENDERBUFFER, FramebufferRenderbuffer)               \
    X(FRAMEBUFFERTEXTURE2D, FramebufferTexture2D)                     \
    X(FRONTFACE, FrontFace)                                           \
    X(GENBUFFERS, GenBuffers)                                         \
    X(GENFRAMEBUFFERS, GenFramebuffers)                               \
    X(GENRENDERBUFFERS, GenRenderbuffers)                             \
    X(GENTEXTURES, GenTextures)                                       \
    X(GENVERTEXARRAYS, GenVertexArrays)                               \
    X(GETERROR, GetError)                                             \
    X(GETINTEGERV, GetIntegerv)                                       \
    X(GETPROGRAMINFOLOG, GetProgramInfoLog)                           \
    X(GETPROGRAMIV, GetProgramiv)                                     \
    X(GETSHADERINFOLOG, GetShaderInfoLog)                             \
    X(GETSHADERIV, GetShaderiv)                                       \
    X(GETSTRING, GetString)                                           \
    X(GETUNIFORMBLOCKINDEX, GetUniformBlockIndex)                     \
    X(GETUNIFORMLOCATION, GetUniformLocation)                         \
    X(LINKPROGRAM, LinkProgram)                                       \
    X(PIXELSTOREI, PixelStorei)                                       \
    X(POLYGONOFFSET, PolygonOffset)                                   \
    X(READBUFFER, ReadBuffer)                                         \
    X(READPIXELS, ReadPixels)                                         \
    X(RENDERBUFFERSTORAGE, RenderbufferStorage)                       \
    X(SCISSOR, Scissor)                                               \
    X(SHADERSOURCE, ShaderSource)                                     \
    X(TEXIMAGE2D, TexImage2D)                                         \
    X(TEXPARAMETERI, TexParameteri)                                   \
    X(TEXSUBIMAGE2D, TexSubImage2D)                                   \
    X(UNIFORM1F, Uniform1f)                                           \
    X(UNIFORM1I, Uniform1i)                                           \
    X(UNIFORM2F, Uniform2f)                                           \
    X(UNIFORM3F, Uniform3f)                                           \
    X(UNIFORM4F, Uniform4f)                                           \
    X(UNIFORMBLOCKBINDING, UniformBlockBinding)                       \
    X(UNIFORMMATRIX4FV, UniformMatrix4fv)                             \
    X(USEPROGRAM, UseProgram)                                         \
    X(VERTEXATTRIBDIVISOR, VertexAttribDivisor)                       \
    X(VERTEXATTRIBPOINTER, VertexAttribPointer)                       \
    X(VIEWPORT, Viewport)

// The entry points by number, for the call counts.
enum class GlEntry : int {
// Expands each line of the list to its plain name, leaving the uppercase one unused. Numbers
// follow the list's order from zero: ActiveTexture is 0, AttachShader 1, BindBuffer 2. Reordering
// the list therefore renumbers the entries, so code should index counts by GlEntry and not by a
// literal number.
#define CRUSH_GL_ENUM(U, Name) Name,
    // The enumerators and the members of GlApi come from the same list, so one new line there adds
    // both and the two can't drift apart.
    CRUSH_GL_FUNCTIONS(CRUSH_GL_ENUM)
#undef CRUSH_GL_ENUM
    Count
};
// Count stands after the last entry and so equals how many there are. An array of this length has
// a slot for each GlEntry; Count itself is not a valid index.
inline constexpr int kGlEntryCount = static_cast<int>(GlEntry::Count);

// One entry point, called like the function it holds. While a counter is
// attached each call adds one to it: a benchmark can see what a frame asks
// of the driver without a tracing layer in between.
template <class F>
struct GlFunction;
// Matches a function pointer type and splits it into result and parameters, so the call operator
// gets the exact signature of the entry point. The general template is only declared, so using it
// with another kind of type fails to compile.
template <class R, class... A>
struct GlFunction<R (*)(A...)> {
    // Null until an entry point is stored here. The call operator doesn't test it, so it has to be
    // set before the first call.
    R (*fn)(A...) = nullptr;
    // Not owned. It points at a single count that must stay alive while attached; null means calls
    // aren't counted.
    uint32_t* counter = nullptr;

    // Const, so a const GlApi can still draw: the count that changes lies behind the pointer, not
    // in this object. A void entry point works as well, since C++ lets a void function return a
    // void expression.
    R operator()(A... args) const {
        // The call is counted before it is made, whether or not GL then reports an error. The
        // count is 32 bits wide and wraps to zero on overflow, so it suits counts that are reset
        // from time to time.
        if (counter) ++*counter;
        return fn(args...);
    }
    // Tells whether the entry point is present, without calling it. Being explicit, it works in a
    // condition but doesn't let the object turn into a number by accident.
    explicit operator bool() const { return fn != nullptr; }
};

// Each member is called like the GL function without its prefix: with an object gl, gl.Clear(mask)
// goes through the stored pointer. A new object has null entries and no counters, so it must be
// loaded before use.
struct GlApi {
#ifdef __EMSCRIPTEN__
// Here the type comes from the function the GLES header declares, and the uppercase name goes
// unused. decltype doesn't evaluate its operand, so naming the function creates no link-time
// reference to it.
#define CRUSH_GL_MEMBER(U, Name) GlFunction<decltype(&::gl##Name)> Name;
#else
// Here the type comes from the header's pointer typedefs, which are spelled in capitals; that is
// why the list carries both spellings. X(CLEAR, Clear) becomes GlFunction<PFNGLCLEARPROC> Clear. A
// misspelt uppercase name stops the build, as no such typedef exists.
#define CRUSH_GL_MEMBER(U, Name) GlFunction<PFNGL##U##PROC> Name;
#endif
    // Declares the members in the order of the list, the same order as GlEntry. They have
    // different types, so they can't be walked as an array; code that visits them all can expand
    // the list again.
    CRUSH_GL_FUNCTIONS(CRUSH_GL_MEMBER)
#undef CRUSH_GL_MEMBER

    // Fills every entry; on failure returns false and names the first missing one in *error.
    bool Load(GlProcLoader loader, std::string* error);
    // From now on every call adds to counts[GlEntry] (kGlEntryCount of them,
    // owned by the caller, outliving the counting); null stops counting.
    void CountCalls(uint32_t* counts);
};

}  // namespace engine::render_internal
