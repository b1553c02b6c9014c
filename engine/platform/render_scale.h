// How many drawing-buffer pixels a page gives each CSS pixel, chosen from how
// long its frames take: fewer when frames run long on a weak GPU, more again
// when there is room. The web backend sizes the canvas's drawing buffer with
// it; the browser stretches the buffer over the canvas.
//
// Plain arithmetic on the frame times it is given (no clock of its own), so
// it behaves the same in a test as in a page.
#pragma once

namespace engine {

class RenderScale {
public:
    struct Tuning {
        // Never fewer drawing pixels per CSS pixel than this (nor more than the device's ratio).
        double floor = 0.75;
        // A window of frames whose mean interval is longer than this (ms) shrinks the buffer...
        double slowMs = 22.0;
        // ...and windows shorter than this, one after the other, grow it again.
        double roomMs = 18.5;
        // A window is this long (ms) and has at least minFrames frames, so a
        // slow device is judged about as often as a quick one.
        double windowMs = 500.0;
        int minFrames = 4;
        // Room windows needed before a growth; doubled each time a growth had
        // to be taken back, for growths to that size again.
        int growAfter = 4;
        int growAfterMax = 256;
        // Growth by this factor a step.
        double growStep = 1.15;
        // Longer intervals (a hidden tab, a pause) say nothing about the GPU and are left out.
        double ignoreMs = 1000.0;
    };

    explicit RenderScale(double deviceRatio) : RenderScale(deviceRatio, Tuning{}) {}
    RenderScale(double deviceRatio, const Tuning& tuning);

    // Drawing-buffer pixels per CSS pixel now.
    double scale() const { return scale_; }
    double deviceRatio() const { return device_; }

    // The device's pixel ratio changed (another screen, a zoom): starts again at full size.
    void SetDeviceRatio(double ratio);

    // One frame was shown `intervalMs` after the one before. True when scale()
    // changed; the frames of the next window then settle and are not judged.
    bool Frame(double intervalMs);

private:
    void Reset();
    bool Judge(double meanMs);
    bool Set(double scale);

    Tuning t_;
    double device_ = 1;
    double scale_ = 1;
    double sum_ = 0;
    int count_ = 0;
    bool settling_ = true;
    int roomWindows_ = 0;
    int growAfter_ = 4;
    // Windows since the last growth (a shrink right after one takes it back).
    int sinceGrowth_ = 1 << 20;
    // The size the last taken-back growth reached; 0 when none. Growing to
    // it again waits growAfter_ windows, which doubles with each failure.
    double failedAt_ = 0;
    // After a shrink: the scale before it and the mean it was made for, to
    // undo a shrink that bought nothing (a display that caps the frame rate).
    double shrunkFrom_ = 0;
    double shrunkAtMs_ = 0;
    // A mean that shrinking did not improve; only a clearly slower one shrinks again.
    double heldMs_ = 0;
};

}  // namespace engine
