/*
 * Makes an offscreen GL or GLES context current by trying EGL displays in turn and keeping the
 * first on which the whole setup succeeds. Create loads the library, publishes its entry points
 * through g_egl and passes a candidate display to TryDisplay, which stores the handles in the
 * object only once the context is current. Destroy releases them and leaves the object empty, so
 * Create can be called again. Code here reaches EGL through g_egl, so Create has to come first;
 * GetProc and Destroy do nothing much without it.
 */
#include "engine/platform/internal/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "engine/core/shared_library.h"

namespace engine::platform_internal {

namespace {

// The EGL entry points. The library (and the GL dispatch under it) is opened
// at the first offscreen context, not linked: a headless run that takes no
// screenshot never draws and so never loads it.
#define CRUSH_EGL_ENTRY_POINTS(X)                                                                              \
    X(eglBindAPI) X(eglChooseConfig) X(eglCreateContext) X(eglCreatePbufferSurface) X(eglDestroyContext)       \
    X(eglDestroySurface) X(eglGetDisplay) X(eglGetError) X(eglGetProcAddress) X(eglInitialize)                 \
    X(eglMakeCurrent) X(eglQueryString) X(eglTerminate)

struct EglLibrary {
    CRUSH_EGL_ENTRY_POINTS(CRUSH_LIBRARY_POINTER)
};

// Opened once; a failure is kept, so a later context fails the same way.
using EglLoad = LoadedLibrary<EglLibrary>;

const EglLoad& LoadEgl() {
    // The table sits in this static, so the address Create keeps in g_egl stays valid after the
    // call returns.
    static const EglLoad load =
        LoadSharedLibrary<EglLibrary>("the EGL library", "libEGL.so.1", [](SharedLibrary& so, EglLibrary& table) {
            CRUSH_EGL_ENTRY_POINTS(CRUSH_LIBRARY_RESOLVE)
        });
    return load;
}

// Set by the first Create that finds the library, before any other call of
// this file, and then never changed.
const EglLibrary* g_egl = nullptr;

// eglGetError reports the thread's latest EGL call and resets the code, so build this text before
// any clean-up call. A code of 0x3003 after eglInitialize reads "eglInitialize failed (EGL error
// 0x3003)".
std::string EglErrorText(const char* step) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", step, static_cast<unsigned>(g_egl->eglGetError()));
    return buf;
}

// Matches whole space-separated words, because strstr alone also accepts the start of a longer
// name. Looking for "EGL_a" in "EGL_a_b EGL_a", the first hit is followed by '_' and is passed
// over; the second ends at the terminator and counts. A null list, which a failed eglQueryString
// returns, has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace

EglContext::~EglContext() { Destroy(); }

// Static, so its address can serve as a plain function pointer for the renderer's loader. Gives
// null until a Create has found the library.
void* EglContext::GetProc(const char* name) {
    return g_egl ? reinterpret_cast<void*>(g_egl->eglGetProcAddress(name)) : nullptr;
}

bool EglContext::Create(bool gles) {
    // Drops an earlier context first, since TryDisplay overwrites the stored handles.
    Destroy();
    error_.clear();
    const EglLoad& egl = LoadEgl();
    if (!egl.failure.empty()) {
        error_ = egl.failure;
        return false;
    }
    g_egl = &egl.library;
    // Asked without a display, this lists the client extensions. It is null where EGL has none,
    // and the surfaceless attempt is then skipped.
    const char* clientExt = g_egl->eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(g_egl->eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && TryDisplay(d, "surfaceless display", gles)) return true;
    }
    EGLDisplay d = g_egl->eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && TryDisplay(d, "default display", gles)) return true;
    // A failed TryDisplay has already left its own, more exact text; this one serves when neither
    // way gave a display to try.
    if (error_.empty()) error_ = "no EGL display available";
    return false;
}

// All or nothing: each early return frees what was made so far and terminates the display, and the
// members change only at the end.
bool EglContext::TryDisplay(void* displayPtr, const char* what, bool gles) {
    EGLDisplay d = static_cast<EGLDisplay>(displayPtr);
    EGLint major = 0, minor = 0;
    if (!g_egl->eglInitialize(d, &major, &minor)) {
        error_ = std::string(what) + ": " + EglErrorText("eglInitialize");
        return false;
    }
    // Must come before eglCreateContext, which creates a context for whichever API is bound.
    if (!g_egl->eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        error_ = std::string(what) + ": " + EglErrorText("eglBindAPI");
        g_egl->eglTerminate(d);
        return false;
    }
    const char* ext = g_egl->eglQueryString(d, EGL_EXTENSIONS);
    bool noConfig = HasExtension(ext, "EGL_KHR_no_config_context");
    bool surfaceless = HasExtension(ext, "EGL_KHR_surfaceless_context");

    EGLConfig config = nullptr;
    EGLint count = 0;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                    EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                    EGL_BLUE_SIZE, 8, EGL_NONE};
    g_egl->eglChooseConfig(d, configAttribs, &config, 1, &count);
    // count starts at 0, so a failed eglChooseConfig looks the same as no match. Either is fatal
    // only if the display can't create a context without a config.
    if (count == 0 && !noConfig) {
        error_ = std::string(what) + ": no suitable EGL config";
        g_egl->eglTerminate(d);
        return false;
    }
    EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                          EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext ctx = g_egl->eglCreateContext(d, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                      gles ? esAttribs : glAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        error_ = std::string(what) + ": " + EglErrorText(gles ? "creating a GLES 3.0 context" : "creating a GL 3.3 core context");
        g_egl->eglTerminate(d);
        return false;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    // With surfaceless contexts, or with no config to build a pbuffer from, surface stays
    // EGL_NO_SURFACE and eglMakeCurrent decides whether that will do.
    if (!surfaceless && count > 0) {
        // Drawing goes to the renderer's own framebuffer; the pbuffer only makes the context current.
        const EGLint pbAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = g_egl->eglCreatePbufferSurface(d, config, pbAttribs);
    }
    if (!g_egl->eglMakeCurrent(d, surface, surface, ctx)) {
        error_ = std::string(what) + ": " + EglErrorText("eglMakeCurrent");
        if (surface != EGL_NO_SURFACE) g_egl->eglDestroySurface(d, surface);
        g_egl->eglDestroyContext(d, ctx);
        g_egl->eglTerminate(d);
        return false;
    }
    display_ = d;
    context_ = ctx;
    surface_ = surface;
    api_ = gles ? GraphicsApi::GLES30 : GraphicsApi::OpenGL33;
    return true;
}

void EglContext::Destroy() {
    // display_ tells whether there is anything to release. It is set only after g_egl, so the
    // calls below have their table.
    if (!display_) return;
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    // A context that is still current would only be marked for deletion, so it is let go before
    // being destroyed.
    g_egl->eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) g_egl->eglDestroySurface(d, static_cast<EGLSurface>(surface_));
    if (context_) g_egl->eglDestroyContext(d, static_cast<EGLContext>(context_));
    g_egl->eglTerminate(d);
    display_ = context_ = surface_ = nullptr;
    api_ = GraphicsApi::None;
}

}  // namespace engine::platform_internal

#undef CRUSH_EGL_ENTRY_POINTS
