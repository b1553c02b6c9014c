// The graphics interface a platform gives the renderer, and how the renderer
// finds its entry points. The renderer sees only these, never the platform.
#pragma once

namespace engine {

enum class GraphicsApi {
    None,      // nothing can be drawn; everything else keeps working
    OpenGL33,  // desktop OpenGL 3.3 core profile
    GLES30,    // OpenGL ES 3.0 (the browser's WebGL2, or Mesa's GLES for checks)
};

// Looks up a GL entry point of the platform's context; null when unknown.
using GlProcLoader = void* (*)(const char* name);

}  // namespace engine
