#include "engine/render/render_scale.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A shrink must cut the frame interval by this share at least to be kept:
// a capped display gains nothing at all, while a GPU whose frames are mostly
// work that does not go with the pixel count gains little, but something.
constexpr double kWorthwhileGain = 0.02;
// A held mean is left behind by frames this much slower.
constexpr double kHeldMargin = 1.25;
}  // namespace

RenderScale::RenderScale(double deviceRatio, const Tuning& tuning) : t_(tuning) { SetDeviceRatio(deviceRatio); }

double RenderScale::SceneFloor() const { return std::min(t_.floor, device_); }
double RenderScale::BufferFloor() const { return std::clamp(t_.bufferFloor, SceneFloor(), device_); }

void RenderScale::SetDeviceRatio(double ratio) {
    device_ = ratio > 0 ? ratio : 1;
    now_ = {device_, device_};
    growAfter_ = t_.growAfter;
    hasFailed_ = false;
    heldMs_ = 0;
    holdLeft_ = 0;
    holdFor_ = t_.holdFor;
    hasShrunk_ = false;
    msPerScene_ = 0;
    Reset();
}

void RenderScale::Reset() {
    sum_ = 0;
    count_ = 0;
    roomWindows_ = 0;
    settling_ = true;
}

bool RenderScale::Set(Size size) {
    size.buffer = std::clamp(size.buffer, BufferFloor(), device_);
    size.scene = std::clamp(size.scene, SceneFloor(), size.buffer);
    if (std::fabs(size.scene - now_.scene) < 1e-6 && std::fabs(size.buffer - now_.buffer) < 1e-6) return false;
    now_ = size;
    sum_ = 0;
    count_ = 0;
    settling_ = true;
    return true;
}

bool RenderScale::Frame(double intervalMs) {
    if (!(intervalMs > 0) || intervalMs > t_.ignoreMs) return false;
    sum_ += intervalMs;
    if (++count_ < t_.minFrames || sum_ < t_.windowMs) return false;
    double mean = sum_ / count_;
    sum_ = 0;
    count_ = 0;
    if (settling_) {
        // The first frames at a new size pay for the new buffer.
        settling_ = false;
        return false;
    }
    ++sinceGrowth_;
    return Judge(mean);
}

bool RenderScale::Judge(double meanMs) {
    // A growth to a size that failed before held this time: things got quicker.
    if (sinceGrowth_ == 3 && hasFailed_ && now_.AtLeast(failedAt_)) {
        growAfter_ = std::max(t_.growAfter, growAfter_ / 2);
        hasFailed_ = false;
    }
    if (hasShrunk_) {
        hasShrunk_ = false;
        if (meanMs > shrunkAtMs_ * (1 - kWorthwhileGain)) {
            // Fewer pixels did not make frames quicker: the GPU is not what
            // holds them back. Hold off for a while (longer each time it
            // happens again): a busy machine can make one window lie.
            heldMs_ = shrunkAtMs_;
            holdLeft_ = holdFor_;
            holdFor_ = std::min(holdFor_ * 2, t_.holdForMax);
            return Set(shrunkFrom_);
        }
        holdFor_ = t_.holdFor;
        // What the shrink bought tells what the scene's pixels cost, so the
        // next step can go straight to the size that keeps to the aim.
        double fewer = shrunkFrom_.scene * shrunkFrom_.scene - now_.scene * now_.scene;
        if (fewer > 1e-6) msPerScene_ = (shrunkAtMs_ - meanMs) / fewer;
    }
    if (holdLeft_ > 0 && --holdLeft_ == 0) heldMs_ = 0;

    const double sceneFloor = SceneFloor();
    const bool canShrink = now_.scene > sceneFloor + 1e-6 || now_.buffer > BufferFloor() + 1e-6;
    if (meanMs > t_.slowMs && canShrink && (heldMs_ == 0 || meanMs > heldMs_ * kHeldMargin)) {
        roomWindows_ = 0;
        if (sinceGrowth_ <= 2) {
            growAfter_ = std::min(growAfter_ * 2, t_.growAfterMax);
            failedAt_ = now_;
            hasFailed_ = true;
        }
        sinceGrowth_ = 1 << 20;
        Size to = now_;
        if (now_.scene > sceneFloor + 1e-6) {
            double s = now_.scene;
            if (msPerScene_ > 0) {
                // The frame as work that stays plus work that goes with the
                // scene's pixels: the size at which it would take aimMs.
                double stays = meanMs - msPerScene_ * s * s;
                double squared = (t_.aimMs - stays) / msPerScene_;
                to.scene = squared > sceneFloor * sceneFloor ? std::min(std::sqrt(squared), s * 0.9) : sceneFloor;
            } else {
                // No cost known yet: as if the whole frame went with the pixel count.
                to.scene = s * std::clamp(std::sqrt(t_.aimMs / meanMs), 0.5, 0.9);
            }
        } else {
            // The scene can give no more: the full-size passes (the HUD, the
            // stretch of the scene over the buffer, the page's compositing) go down next.
            to.buffer = BufferFloor();
        }
        Size from = now_;
        if (!Set(to)) return false;
        shrunkFrom_ = from;
        hasShrunk_ = true;
        shrunkAtMs_ = meanMs;
        heldMs_ = 0;
        holdLeft_ = 0;
        return true;
    }
    if (meanMs < t_.roomMs && !now_.AtLeast({device_, device_})) {
        // The HUD's sharpness comes back first, then the scene's, a step at a time.
        Size to = now_;
        if (now_.buffer < device_ - 1e-6)
            to.buffer = device_;
        else
            to.scene = std::min(device_, now_.scene * t_.growStep);
        // Up to a size that was too much lately only after a longer wait.
        int wait = hasFailed_ && to.AtLeast(failedAt_) ? growAfter_ : t_.growAfter;
        if (++roomWindows_ < wait) return false;
        roomWindows_ = 0;
        sinceGrowth_ = 0;
        return Set(to);
    }
    roomWindows_ = 0;
    return false;
}

}  // namespace engine
