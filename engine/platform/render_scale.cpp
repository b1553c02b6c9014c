#include "engine/platform/render_scale.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A shrink must cut the frame interval by this share at least to be kept.
constexpr double kWorthwhileGain = 0.1;
// A held mean is left behind by frames this much slower.
constexpr double kHeldMargin = 1.25;
}  // namespace

RenderScale::RenderScale(double deviceRatio, const Tuning& tuning) : t_(tuning) { SetDeviceRatio(deviceRatio); }

void RenderScale::SetDeviceRatio(double ratio) {
    device_ = ratio > 0 ? ratio : 1;
    scale_ = device_;
    growAfter_ = t_.growAfter;
    failedAt_ = 0;
    heldMs_ = 0;
    shrunkFrom_ = 0;
    Reset();
}

void RenderScale::Reset() {
    sum_ = 0;
    count_ = 0;
    roomWindows_ = 0;
    settling_ = true;
}

bool RenderScale::Set(double scale) {
    double lo = std::min(t_.floor, device_);
    scale = std::clamp(scale, lo, device_);
    if (std::fabs(scale - scale_) < 1e-6) return false;
    scale_ = scale;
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
    double lo = std::min(t_.floor, device_);
    // A growth to a size that failed before held this time: things got quicker.
    if (sinceGrowth_ == 3 && failedAt_ > 0 && scale_ >= failedAt_ - 1e-6) {
        growAfter_ = std::max(t_.growAfter, growAfter_ / 2);
        failedAt_ = 0;
    }
    if (shrunkFrom_ > 0) {
        double before = shrunkFrom_, at = shrunkAtMs_;
        shrunkFrom_ = 0;
        if (meanMs > at * (1 - kWorthwhileGain)) {
            // Fewer pixels did not make frames quicker: the GPU is not what holds them back.
            heldMs_ = at;
            return Set(before);
        }
    }
    if (meanMs > t_.slowMs && scale_ > lo && (heldMs_ == 0 || meanMs > heldMs_ * kHeldMargin)) {
        roomWindows_ = 0;
        if (sinceGrowth_ <= 2) {
            growAfter_ = std::min(growAfter_ * 2, t_.growAfterMax);
            failedAt_ = scale_;
        }
        sinceGrowth_ = 1 << 20;
        // The fill work goes with the pixel count, the square of the scale.
        double factor = std::clamp(std::sqrt(t_.slowMs / meanMs), 0.5, 0.9);
        double from = scale_;
        if (!Set(scale_ * factor)) return false;
        shrunkFrom_ = from;
        shrunkAtMs_ = meanMs;
        heldMs_ = 0;
        return true;
    }
    if (meanMs < t_.roomMs && scale_ < device_) {
        // Up to a size that was too much lately only after a longer wait.
        double to = std::min(device_, scale_ * t_.growStep);
        int wait = failedAt_ > 0 && to >= failedAt_ - 1e-6 ? growAfter_ : t_.growAfter;
        if (++roomWindows_ < wait) return false;
        roomWindows_ = 0;
        sinceGrowth_ = 0;
        return Set(scale_ * t_.growStep);
    }
    roomWindows_ = 0;
    return false;
}

}  // namespace engine
