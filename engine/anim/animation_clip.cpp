/*
 * Samples keyframed curves into bone poses and builds those curves from JSON by two routes.
 * Sampling clamps the time, finds the two keys around it in each curve and blends them into the
 * pose of the bone bound to that curve. The general route looks fields up by name and throws an
 * error with the place of a bad value; the quick route reads text in one pass and returns null at
 * the first thing it does not accept. Both pass each key through StoredValues and finish with
 * Prepare, which sampling relies on. Key times must never go down, and each key must hold Stride()
 * values.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/json_quick.h"
#include "engine/core/scene_loader.h"
#include "engine/core/reflection.h"

namespace engine {

// QuickReadClip matches its keys by hand, so a field added only here makes it refuse the files
// that use that field.
ENGINE_REGISTER(AnimationClip) {
    t.Field("name", &AnimationClip::name);
    t.Field("length", &AnimationClip::length);
    t.Field("curves", &AnimationClip::curves);
}

std::string AnimationClip::ClipName() const {
    if (!name.empty()) return name;
    std::string n = assetPath;
    // The folder goes first, so a dot in a folder name can't cut the result. Only the last
    // extension is dropped: "anim/Run.v2.json" gives "Run.v2". A dot in first place is kept, so
    // the name can't become empty that way.
    if (auto slash = n.find_last_of('/'); slash != std::string::npos) n = n.substr(slash + 1);
    if (auto dot = n.find_last_of('.'); dot != std::string::npos && dot > 0) n = n.substr(0, dot);
    return n;
}

float AnimationClip::Length() const {
    if (length > 0) return length;
    // Starting from 0 keeps the result from being negative, which the clamp in Evaluate needs, and
    // gives 0 for a clip without keys. Taking only the back of each list works because times are
    // in order.
    float last = 0;
    for (const ClipCurve& c : curves)
        if (!c.times.empty()) last = std::max(last, c.times.back());
    return last;
}

void AnimationClip::Evaluate(float time, std::span<const int> bones, std::span<BonePose> poses) const {
    time = std::clamp(time, 0.0f, Length());
    float v[4];
    // Curves past the end of `bones` are ignored. When two curves set the same property of one
    // bone the later one wins, and both rotation properties write the same field.
    for (size_t i = 0; i < curves.size() && i < bones.size(); ++i) {
        int b = bones[i];
        if (b < 0 || b >= static_cast<int>(poses.size())) continue;
        const ClipCurve& c = curves[i];
        // A curve without keys writes nothing to `v`, so going on would give this bone the numbers
        // left by the previous curve.
        if (c.times.empty()) continue;
        c.Evaluate(time, v);
        BonePose& p = poses[static_cast<size_t>(b)];
        switch (c.property) {
            case ClipProperty::LocalPosition:
                p.hasPosition = true;
                p.position = {v[0], v[1], v[2]};
                break;
            case ClipProperty::LocalScale:
                p.hasScale = true;
                p.scale = {v[0], v[1], v[2]};
                break;
            case ClipProperty::LocalEulerAngles:
                p.hasRotation = true;
                // The angles were blended as plain numbers and become a rotation only here, so
                // halfway from 0 to 360 the bone stands at 180 degrees.
                p.rotation = Quat::Euler(v[0], v[1], v[2]);
                break;
            case ClipProperty::LocalRotation:
                p.hasRotation = true;
                // ClipCurve::Evaluate returns end keys and constant keys as stored, so keys set in
                // code with another length are brought to unit length here.
                p.rotation = Quat{v[0], v[1], v[2], v[3]}.Normalized();
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// Curves

void ClipCurve::Evaluate(float time, float* out) const {
    const int n = Stride();
    const size_t count = times.size();
    if (count == 0) return;
    auto copyKey = [&](size_t k) {
        for (int j = 0; j < n; ++j) out[j] = values[k * static_cast<size_t>(n) + static_cast<size_t>(j)];
    };
    // With both ends handled first, a time that gets past these lines lies strictly between the
    // first and last key, so the search below finds a `k` from 1 to count - 1 and k - 1 is valid.
    if (count == 1 || time <= times.front()) return copyKey(0);
    if (time >= times.back()) return copyKey(count - 1);
    // First key after `time`; the segment is [k - 1, k].
    size_t k = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // Two keys may share a time, which makes a jump. With times 0, 1, 1, 2 and `time` 1, `k` is 3
    // and `a` is 2, so the second key at 1 counts from that moment on.
    size_t a = k - 1;
    float t0 = times[a], t1 = times[k];
    float span = t1 - t0;
    if (interpolation == ClipInterpolation::Constant || span <= 0) return copyKey(a);
    float s = (time - t0) / span;
    const float* va = &values[a * static_cast<size_t>(n)];
    const float* vb = &values[k * static_cast<size_t>(n)];
    // Smooth curves whose tangents don't match the values in number, as when Prepare was not
    // called after adding keys, are blended linearly instead of reading past the end.
    if (interpolation == ClipInterpolation::Smooth && tangents.size() == values.size()) {
        const float* ma = &tangents[a * static_cast<size_t>(n)];
        const float* mb = &tangents[k * static_cast<size_t>(n)];
        float s2 = s * s, s3 = s2 * s;
        // Cubic Hermite weights. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125. Tangents are per
        // second, so they are multiplied by `span` to fit a segment that runs from 0 to 1.
        float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
        for (int j = 0; j < n; ++j) out[j] = h00 * va[j] + h10 * span * ma[j] + h01 * vb[j] + h11 * span * mb[j];
    } else {
        for (int j = 0; j < n; ++j) out[j] = va[j] + (vb[j] - va[j]) * s;
    }
    // Blending number by number shortens a quaternion: halfway between two at right angles the
    // length is about 0.71. A length near zero has no usable direction and is left undivided.
    if (property == ClipProperty::LocalRotation) {
        float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
        if (len > 1e-8f)
            for (int j = 0; j < 4; ++j) out[j] /= len;
    }
}

void ClipCurve::Prepare() {
    const size_t n = static_cast<size_t>(Stride());
    const size_t count = times.size();
    if (property == ClipProperty::LocalRotation) {
        // q and -q are the same rotation; keeping neighbours on one side makes
        // the blend between them take the short way.
        for (size_t k = 1; k < count; ++k) {
            // Each key is compared with its neighbour after that one was aligned, so a flip
            // carries forward: q, -q, -q becomes q, q, q. This must come before the tangents,
            // which are differences between neighbouring values.
            float dot = 0;
            for (size_t j = 0; j < 4; ++j) dot += values[(k - 1) * 4 + j] * values[k * 4 + j];
            if (dot < 0)
                for (size_t j = 0; j < 4; ++j) values[k * 4 + j] = -values[k * 4 + j];
        }
    }
    tangents.clear();
    if (interpolation != ClipInterpolation::Smooth) return;
    // The zeros stay for the end keys and for a key whose neighbours share one time, where no
    // slope can be computed.
    tangents.assign(values.size(), 0.0f);
    // Interior keys take the slope between their neighbours; the end keys are flat.
    for (size_t k = 1; k + 1 < count; ++k) {
        // The slope uses real times, so uneven keys work: times 0, 1, 3 with values 0, 2, 6 give
        // the middle key (6 - 0) / 3 = 2 per second.
        float dt = times[k + 1] - times[k - 1];
        if (dt <= 0) continue;
        for (size_t j = 0; j < n; ++j) tangents[k * n + j] = (values[(k + 1) * n + j] - values[(k - 1) * n + j]) / dt;
    }
}

// ---------------------------------------------------------------------------
// Reading curves from data files

namespace {

using detail::Describe;

float Number(const Json& j, const std::string& where) {
    if (!j.is_number()) throw FieldError("expected a number, got " + Describe(j), where);
    double v = j.get<double>();
    if (!std::isfinite(v)) throw FieldError("expected a finite number, got " + Describe(j), where);
    return static_cast<float>(v);
}

template <class E>
E EnumValue(const Json& j, const std::string& where) {
    const TypeDesc* d = TypeDescOf<E>();
    std::string names;
    // Names must match exactly, including case. They are collected along the way so that the error
    // can list every accepted one.
    for (auto& [n, v] : d->enumValues) {
        if (j.is_string() && j.get<std::string>() == n) return static_cast<E>(v);
        names += (names.empty() ? "" : ", ") + n;
    }
    throw FieldError("expected one of " + names + ", got " + Describe(j), where);
}

// Why a key's values don't fit its curve's property.
enum class KeyFault { None, ZeroRotation, Count };

// A key's `n` values as written (room for 4 in `v`) made what the curve
// keeps: a rotation as a unit quaternion, from one or from Euler degrees.
KeyFault StoredValues(ClipProperty property, float* v, size_t& n) {
    // `n` goes in as the count written and comes out as the count to store, so an Euler key of a
    // rotation curve goes from 3 to 4. Callers must keep `n` to 4 or less.
    const bool rotation = property == ClipProperty::LocalRotation;
    if (rotation && n == 3) {
        Quat q = Quat::Euler(v[0], v[1], v[2]);
        v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
        n = 4;
    } else if (rotation && n == 4) {
        Quat q = Quat{v[0], v[1], v[2], v[3]};
        // This is the squared length, so quaternions shorter than 0.000001 are refused; they can't
        // be scaled to unit length reliably.
        if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-12f) return KeyFault::ZeroRotation;
        q = q.Normalized();
        v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
    } else if (rotation || n != 3) {
        return KeyFault::Count;
    }
    return KeyFault::None;
}

// Appends one key's values (as written) to the curve; returns its time.
float ReadKey(const Json& key, ClipCurve& c, const std::string& where) {
    float time = 0;
    std::vector<float> vals;
    if (key.is_array()) {
        if (key.empty()) throw FieldError("expected [time, values...], got an empty list", where);
        time = Number(key[0], where + "/0");
        for (size_t i = 1; i < key.size(); ++i) vals.push_back(Number(key[i], where + "/" + std::to_string(i)));
    } else if (key.is_object()) {
        for (auto it = key.begin(); it != key.end(); ++it)
            if (it.key() != "time" && it.key() != "value") throw FieldError("unknown key of a keyframe", where + "/" + it.key());
        if (!key.contains("time")) throw FieldError("a keyframe needs a \"time\"", where);
        if (!key.contains("value")) throw FieldError("a keyframe needs a \"value\"", where);
        time = Number(key["time"], where + "/time");
        const Json& v = key["value"];
        if (!v.is_array()) throw FieldError("expected a list of numbers, got " + Describe(v), where + "/value");
        for (size_t i = 0; i < v.size(); ++i) vals.push_back(Number(v[i], where + "/value/" + std::to_string(i)));
    } else {
        throw FieldError("expected a keyframe [time, values...] or {\"time\", \"value\"}, got " + Describe(key), where);
    }
    float stored[4] = {};
    size_t n = vals.size();
    // `vals` may hold more numbers than `stored` has room for. The copy stops at 4, and a longer
    // key is reported as a wrong count without calling StoredValues.
    std::copy_n(vals.begin(), std::min<size_t>(n, 4), stored);
    const KeyFault fault = n <= 4 ? StoredValues(c.property, stored, n) : KeyFault::Count;
    if (fault == KeyFault::ZeroRotation) throw FieldError("a rotation key can't be the zero quaternion", where);
    if (fault == KeyFault::Count) {
        const bool rotation = c.property == ClipProperty::LocalRotation;
        std::string want = rotation ? "a quaternion (4 numbers) or Euler degrees (3 numbers)" : "3 numbers";
        throw FieldError(std::string("a ") + TypeDescOf<ClipProperty>()->EnumName(static_cast<int>(c.property)) +
                             " key needs " + want + " after its time, got " + std::to_string(vals.size()),
                         where);
    }
    // After a successful check `n` equals the curve's Stride(), which keeps `values` in step with
    // `times`. The caller appends the returned time.
    c.values.insert(c.values.end(), stored, stored + n);
    return time;
}

void ReadCurve(void* p, const Json& j, LoadContext&) {
    if (!j.is_object()) throw FieldError("expected a curve {\"path\", \"property\", \"keys\"}, got " + Describe(j));
    // The curve is built in a local and moved out at the end, so an error partway leaves the
    // destination as it was.
    ClipCurve c;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "path" && k != "property" && k != "interpolation" && k != "keys")
            throw FieldError("unknown key of a curve (path, property, interpolation, keys)", "/" + k);
    }
    if (j.contains("path")) {
        if (!j["path"].is_string()) throw FieldError("expected a bone path like \"Hips/Spine\", got " + Describe(j["path"]), "/path");
        c.path = j["path"].get<std::string>();
    }
    if (!j.contains("property")) throw FieldError("a curve needs a \"property\"");
    // Read before the keys, whose value count and conversion depend on it. The order in the file
    // doesn't matter here, because fields are looked up by name.
    c.property = EnumValue<ClipProperty>(j["property"], "/property");
    if (j.contains("interpolation")) c.interpolation = EnumValue<ClipInterpolation>(j["interpolation"], "/interpolation");
    if (!j.contains("keys")) throw FieldError("a curve needs \"keys\"");
    const Json& keys = j["keys"];
    if (!keys.is_array() || keys.empty()) throw FieldError("expected a list of at least one keyframe, got " + Describe(keys), "/keys");
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string where = "/keys/" + std::to_string(i);
        float time = ReadKey(keys[i], c, where);
        if (time < 0) throw FieldError("key times start at 0, got " + Describe(keys[i]), where);
        // Equal times pass, so a curve can jump at one moment.
        if (!c.times.empty() && time < c.times.back())
            throw FieldError("key times must not go down: " + std::to_string(time) + " after " + std::to_string(c.times.back()), where);
        c.times.push_back(time);
    }
    c.Prepare();
    *static_cast<ClipCurve*>(p) = std::move(c);
}

Json WriteCurve(const void* p) {
    const auto& c = *static_cast<const ClipCurve*>(p);
    Json keys = Json::array();
    // Keys are written as stored: a rotation given in Euler degrees comes out as a quaternion.
    // Tangents are left out because Prepare rebuilds them on reading.
    const size_t n = static_cast<size_t>(c.Stride());
    for (size_t k = 0; k < c.times.size(); ++k) {
        Json key = Json::array({c.times[k]});
        for (size_t j = 0; j < n; ++j) key.push_back(c.values[k * n + j]);
        keys.push_back(std::move(key));
    }
    return Json{{"path", c.path},
                {"property", TypeDescOf<ClipProperty>()->EnumName(static_cast<int>(c.property))},
                {"interpolation", TypeDescOf<ClipInterpolation>()->EnumName(static_cast<int>(c.interpolation))},
                {"keys", std::move(keys)}};
}

}  // namespace

template <>
const TypeDesc* TypeDescOf<ClipCurve>() {
    static const TypeDesc* d = [] {
        auto* t = new TypeDesc;  // lives for the process
        t->kind = TypeDesc::Kind::Opaque;
        t->name = "curve";
        t->cpp = typeid(ClipCurve);
        t->read = ReadCurve;
        t->write = WriteCurve;
        t->get = [](const void* p) -> std::any { return *static_cast<const ClipCurve*>(p); };
        t->set = [](void* p, const std::any& v) { *static_cast<ClipCurve*>(p) = std::any_cast<ClipCurve>(v); };
        // A curve holds only text, numbers and enums, with no references to other objects, so the
        // remap context is not needed.
        t->copy = [](void* dst, const void* src, const RemapContext&) {
            *static_cast<ClipCurve*>(dst) = *static_cast<const ClipCurve*>(src);
        };
        return t;
    }();
    return d;
}

// ---------------------------------------------------------------------------
// Clip files read without a JSON document

namespace {

using json_quick::Cursor;

template <class E>
bool QuickEnum(Cursor& c, E& out) {
    std::string_view name;
    if (!c.String(name)) return false;
    for (auto& [n, v] : TypeDescOf<E>()->enumValues)
        if (n == name) {
            out = static_cast<E>(v);
            return true;
        }
    return false;
}

// "keys": [[time, values...], ...] of a curve whose property is known.
bool QuickKeys(Cursor& c, ClipCurve& curve) {
    // An empty list is refused here too, so that ReadCurve can report it.
    if (!c.Take('[') || c.Take(']')) return false;
    do {
        double time = 0, v = 0;
        float vals[4];
        size_t n = 0;
        if (!c.Take('[') || !c.Number(time)) return false;
        while (c.Take(',')) {
            if (n == 4 || !c.Number(v)) return false;
            vals[n++] = static_cast<float>(v);
        }
        if (!c.Take(']') || StoredValues(curve.property, vals, n) != KeyFault::None) return false;
        // Narrowed before comparing, as in ReadCurve, so both readers judge order on the same
        // float values.
        const float t = static_cast<float>(time);
        if (t < 0 || (!curve.times.empty() && t < curve.times.back())) return false;
        curve.values.insert(curve.values.end(), vals, vals + n);
        curve.times.push_back(t);
    } while (c.Take(','));
    return c.Take(']');
}

bool QuickCurve(Cursor& c, ClipCurve& curve) {
    bool path = false, property = false, interpolation = false, keys = false;
    // The flags refuse a repeated field, and keys that come before their property. Interpolation
    // may stand on either side of the keys, since only Prepare uses it.
    const bool read = c.Object([&](std::string_view key) {
        std::string_view text;
        if (key == "path" && !path) {
            path = c.String(text);
            curve.path = text;
            return path;
        }
        if (key == "property" && !property && !keys) return property = QuickEnum(c, curve.property);
        if (key == "interpolation" && !interpolation) return interpolation = QuickEnum(c, curve.interpolation);
        if (key == "keys" && property && !keys) return keys = QuickKeys(c, curve);
        return false;
    });
    // Keys are accepted only after a property, so this test covers a missing property as well. A
    // missing path stays empty.
    if (!read || !keys) return false;
    curve.Prepare();
    return true;
}

// A clip file as its writers write it: keys as [time, values...], each
// curve's property before its keys. Anything else leaves the file to the
// general reader.
std::unique_ptr<Object> QuickReadClip(std::string_view text) {
    Cursor c(text);
    auto clip = std::make_unique<AnimationClip>();
    const bool read = c.AssetFile("AnimationClip", clip->name, [&](std::string_view key) {
        if (key == "length") return c.Float(clip->length);
        if (key != "curves") return false;
        // If "curves" appears again, the later list replaces the earlier one.
        clip->curves.clear();
        if (!c.Take('[')) return false;
        if (c.Take(']')) return true;
        do {
            // The curve is filled in place in the list. A half-read one never gets out, because a
            // failure drops the whole clip and returns null.
            if (!QuickCurve(c, clip->curves.emplace_back())) return false;
        } while (c.Take(','));
        return c.Take(']');
    });
    if (!read) return nullptr;
    return clip;
}

// The constant exists for its initializer, which registers the quick reader during static
// initialization, under the class name the files carry.
const bool quickClipReaderRegistered = [] {
    Assets::RegisterJsonReader("AnimationClip", QuickReadClip);
    return true;
}();

}  // namespace

}  // namespace engine
