// Contact tracking shared by the 3D and 2D worlds (engine internal): after
// each step the world lists the shape pairs touching now; comparing them with
// the previous step's gives the begin and end events.
//
// Pairs are keyed by the shapes' creation serials, so the events come out in
// the same order for the same inputs whatever order the library keeps its
// contacts in, and a shape rebuilt in the library keeps its contacts without
// spurious end/begin events.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/world_types.h"

namespace engine {

// The identity of a touching pair: the two shapes' serials (lo < hi) and
// whether it is a trigger overlap.
struct ContactPairKey {
    uint64_t lo = 0, hi = 0;
    bool trigger = false;

    bool SameKey(const ContactPairKey& o) const { return lo == o.lo && hi == o.hi && trigger == o.trigger; }
    bool KeyLess(const ContactPairKey& o) const {
        if (lo != o.lo) return lo < o.lo;
        if (hi != o.hi) return hi < o.hi;
        return trigger < o.trigger;
    }
    bool Involves(uint64_t serial) const { return lo == serial || hi == serial; }
};

// The event for a pair: `Pair` has the key, the handles `a` (serial lo) and
// `b`, `point` and `normal`; `records` maps a shape handle to its record
// (with `body` and `desc.user`).
template <class Event, class Pair, class Records>
Event MakeContactEvent(const Pair& p, bool begin, const Records& records) {
    Event e;
    e.type = p.trigger ? (begin ? ContactEventType::TriggerBegin : ContactEventType::TriggerEnd)
                       : (begin ? ContactEventType::CollisionBegin : ContactEventType::CollisionEnd);
    e.a = p.a;
    e.b = p.b;
    const auto& ra = *records.Get(p.a);
    const auto& rb = *records.Get(p.b);
    e.bodyA = ra.body;
    e.bodyB = rb.body;
    e.userA = ra.desc.user;
    e.userB = rb.desc.user;
    e.point = p.point;
    e.normal = p.normal;
    return e;
}

// `Pair` derives from ContactPairKey; `Event` is what the world reports.
template <class Pair, class Event>
class ContactDiff {
public:
    // Room for a busy scene's contacts from the start, so the lists do not
    // grow (and allocate) in the middle of play.
    static constexpr size_t kReserved = 256;
    ContactDiff() {
        pairs_.reserve(kReserved);
        current_.reserve(kReserved);
        events_.reserve(kReserved);
        begins_.reserve(kReserved);
        ends_.reserve(kReserved);
        pendingEnds_.reserve(kReserved);
    }

    // The list to fill with the pairs touching after this step: any order,
    // several entries per pair allowed (Commit keeps the first by `order`).
    std::vector<Pair>& BeginStep() {
        current_.clear();
        return current_;
    }

    // Replaces the events with this step's: ends first (those of shapes
    // forgotten with `report` since the last step among them), then begins,
    // each group by key. `order` sorts pairs by key (and, within a key, puts
    // the entry to keep first); `make(pair, begin)` builds an event.
    template <class Order, class Make>
    void Commit(Order order, Make make) {
        std::sort(current_.begin(), current_.end(), order);
        current_.erase(std::unique(current_.begin(), current_.end(),
                                   [](const Pair& x, const Pair& y) { return x.SameKey(y); }),
                       current_.end());

        events_.clear();
        begins_.clear();
        ends_.clear();
        size_t i = 0, j = 0;
        while (i < pairs_.size() || j < current_.size()) {
            if (j == current_.size() || (i < pairs_.size() && pairs_[i].KeyLess(current_[j]))) {
                ends_.push_back({pairs_[i], make(pairs_[i], false)});
                ++i;
            } else if (i == pairs_.size() || current_[j].KeyLess(pairs_[i])) {
                begins_.push_back(make(current_[j++], true));
            } else {
                ++i, ++j;
            }
        }
        if (!pendingEnds_.empty()) {
            ends_.insert(ends_.end(), pendingEnds_.begin(), pendingEnds_.end());
            pendingEnds_.clear();
            // A stable insertion sort: the lists are short, and std::stable_sort
            // would take a heap buffer at every removal of a touching shape.
            auto less = [](const PendingEnd& x, const PendingEnd& y) { return x.pair.KeyLess(y.pair); };
            for (auto it = ends_.begin(); it != ends_.end(); ++it)
                std::rotate(std::upper_bound(ends_.begin(), it, *it, less), it, it + 1);
        }
        for (const PendingEnd& e : ends_) events_.push_back(e.event);
        events_.insert(events_.end(), begins_.begin(), begins_.end());
        pairs_.swap(current_);
    }

    // Drops the contacts of a shape about to go. With `report` they end with
    // the next step's events (built now, while the shape's record exists);
    // without, they vanish, ends already pending included.
    template <class Make>
    void Forget(uint64_t serial, bool report, Make make) {
        auto involved = [serial](const Pair& p) { return p.Involves(serial); };
        if (report)
            for (const Pair& p : pairs_)
                if (involved(p)) pendingEnds_.push_back({p, make(p, false)});
        std::erase_if(pairs_, involved);
        if (!report) std::erase_if(pendingEnds_, [&](const PendingEnd& e) { return involved(e.pair); });
    }

    const std::vector<Event>& Events() const { return events_; }

private:
    struct PendingEnd {
        Pair pair;
        Event event;
    };
    std::vector<Pair> pairs_;    // touching after the last step, sorted by key
    std::vector<Pair> current_;  // the step being tracked
    std::vector<Event> events_;
    std::vector<Event> begins_;          // scratch
    std::vector<PendingEnd> ends_;       // scratch
    std::vector<PendingEnd> pendingEnds_;  // of shapes forgotten with `report`
};

}  // namespace engine
