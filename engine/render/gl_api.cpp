/*
 * Fills the table of GL entry points, by direct linking under Emscripten and elsewhere by asking
 * the loader for each name, stopping at the first one missing.
 */
#include "engine/render/internal/gl_api.h"

namespace engine::render_internal {

bool GlApi::Load(GlProcLoader loader, std::string* error) {
#ifdef __EMSCRIPTEN__
    (void)loader;
#define CRUSH_GL_LOAD(U, Name) Name.fn = &::gl##Name;
    CRUSH_GL_FUNCTIONS(CRUSH_GL_LOAD)
#undef CRUSH_GL_LOAD
    (void)error;
    return true;
#else
    if (!loader) {
        if (error) *error = "no GL loader";
        return false;
    }
#define CRUSH_GL_LOAD(U, Name)                                                     \
    Name.fn = reinterpret_cast<PFNGL##U##PROC>(loader("gl" #Name));                   \
    if (!Name) {                                                                   \
        if (error) *error = "GL entry point gl" #Name " is missing";               \
        return false;                                                              \
    }
    CRUSH_GL_FUNCTIONS(CRUSH_GL_LOAD)
#undef CRUSH_GL_LOAD
    return true;
#endif
}

// Points every entry at its own slot in counts, indexed by GlEntry, so the array needs a slot per
// entry and must outlive the counting; null switches counting off.
void GlApi::CountCalls(uint32_t* counts) {
#define CRUSH_GL_COUNT(U, Name) Name.counter = counts ? &counts[static_cast<int>(GlEntry::Name)] : nullptr;
    CRUSH_GL_FUNCTIONS(CRUSH_GL_COUNT)
#undef CRUSH_GL_COUNT
}

}  // namespace engine::render_internal
