// An offscreen GL context through EGL, without any window or surface.
#pragma once

#include <string>

#include "engine/platform/platform.h"

namespace engine::platform_internal {

class EglContext {
public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Tries Mesa's surfaceless platform first, then the default display; makes
    // the context current. On failure returns false and sets error() to one line.
    bool Create(bool gles);
    void Destroy();

    GraphicsApi api() const { return api_; }
    const std::string& error() const { return error_; }

    static void* GetProc(const char* name);

private:
    bool TryDisplay(void* display, const char* what, bool gles);

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    GraphicsApi api_ = GraphicsApi::None;
    std::string error_;
};

}  // namespace engine::platform_internal
