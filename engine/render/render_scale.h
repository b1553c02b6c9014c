// How many pixels a page draws per CSS pixel, chosen from how long its frames
// take: fewer when frames run long on a weak GPU, more again when there is
// room. Two sizes: the 3D scene's (scale()), which goes first, and the
// drawing buffer's, where the HUD is drawn (bufferScale()), which gives way
// only once the scene is at its floor, and never below its own. The web
// backend sizes the canvas's drawing buffer with the second and draws the
// scene at the first; the browser stretches the buffer over the canvas.
//
// The aim is a frame rate: the largest sizes whose frames keep to it. A
// window of frames slower than slowMs shrinks; a size is grown again only when
// windows are so quick (roomMs) that one step more would still keep to it, so
// the two never chase each other.
//
// Plain arithmetic on the frame times it is given (no clock of its own), so
// it behaves the same in a test as in a page.
#pragma once

namespace engine {

class RenderScale {
public:
    struct Tuning {
        // Never fewer scene pixels per CSS pixel than this (nor more than the device's ratio).
        double floor = 0.75;
        // Never fewer drawing-buffer pixels per CSS pixel than this (nor than
        // the device's ratio, when that is lower): the HUD's text and images stay sharp.
        double bufferFloor = 2.0;
        // A window of frames whose mean interval is longer than this (ms)
        // shrinks: under 30 frames a second, with a little to spare for a
        // display that shows exactly 30...
        double slowMs = 33.8;
        // ...a shrink aims for this (32 a second: a little to spare)...
        double aimMs = 31.5;
        // ...and windows shorter than this, one after the other, grow it again:
        // a growth step's pixels (growStep squared) would still come under slowMs.
        double roomMs = 24.0;
        // A window is this long (ms) and has at least minFrames frames, so a
        // slow device is judged about as often as a quick one.
        double windowMs = 500.0;
        int minFrames = 4;
        // Room windows needed before a growth; doubled each time a growth had
        // to be taken back, for growths to that size again.
        int growAfter = 4;
        int growAfterMax = 256;
        // The scene grows by this factor a step.
        double growStep = 1.15;
        // A shrink that did not make frames quicker is taken back, and no
        // other is tried for this many windows (unless frames get clearly
        // slower); doubled each time that happens again, up to holdForMax.
        int holdFor = 8;
        int holdForMax = 256;
        // Longer intervals (a hidden tab, a pause) say nothing about the GPU and are left out.
        double ignoreMs = 1000.0;
    };

    explicit RenderScale(double deviceRatio) : RenderScale(deviceRatio, Tuning{}) {}
    RenderScale(double deviceRatio, const Tuning& tuning);

    // 3D scene pixels per CSS pixel now; never more than bufferScale().
    double scale() const { return now_.scene; }
    // Drawing-buffer (HUD) pixels per CSS pixel now.
    double bufferScale() const { return now_.buffer; }
    double deviceRatio() const { return device_; }

    // The device's pixel ratio changed (another screen, a zoom): starts again at full size.
    void SetDeviceRatio(double ratio);

    // One frame was shown `intervalMs` after the one before. True when a size
    // changed; the frames of the next window then settle and are not judged.
    bool Frame(double intervalMs);

private:
    struct Size {
        double scene = 1, buffer = 1;
        // Sizes are reached in this order: the buffer grows back before the scene does.
        bool AtLeast(const Size& o) const {
            return buffer > o.buffer + 1e-6 || (buffer > o.buffer - 1e-6 && scene >= o.scene - 1e-6);
        }
    };

    void Reset();
    bool Judge(double meanMs);
    bool Set(Size size);
    double SceneFloor() const;
    double BufferFloor() const;

    Tuning t_;
    double device_ = 1;
    Size now_;
    double sum_ = 0;
    int count_ = 0;
    bool settling_ = true;
    int roomWindows_ = 0;
    int growAfter_ = 4;
    // Windows since the last growth (a shrink right after one takes it back).
    int sinceGrowth_ = 1 << 20;
    // The size the last taken-back growth reached; none when !hasFailed_.
    // Growing to it again waits growAfter_ windows, which doubles with each failure.
    Size failedAt_;
    bool hasFailed_ = false;
    // After a shrink: the size before it and the mean it was made for, to
    // undo a shrink that bought nothing (a display that caps the frame rate).
    Size shrunkFrom_;
    bool hasShrunk_ = false;
    double shrunkAtMs_ = 0;
    // A mean that shrinking did not improve; while the hold lasts only a
    // clearly slower one shrinks again.
    double heldMs_ = 0;
    int holdLeft_ = 0;
    int holdFor_ = 8;
    // Milliseconds a frame's scene costs per unit of scale squared, from the
    // last shrink that was kept; 0 while unknown.
    double msPerScene_ = 0;
};

}  // namespace engine
