// Events: changes made by callbacks while an event is raised (a raise calls
// the subscribers of its own moment), and raising without heap allocations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "support/alloc_counter.h"

namespace {

using Ev = engine::Event<int>;
using Cb = Ev::Callback;

// Three subscribers A, B, C; A and B are subscribed, C is kept aside. What A
// does when called is the case.
struct Raised {
    Ev event;
    std::string calls;
    Cb a, b, c;
    int aCalls = 0;
    std::function<void(Raised&)> aDoes;

    explicit Raised(std::function<void(Raised&)> does) : aDoes(std::move(does)) {
        a = Cb::Lambda([this](int) {
            calls += 'A';
            if (aCalls++ == 0) aDoes(*this);
        });
        b = Cb::Lambda([this](int) { calls += 'B'; });
        c = Cb::Lambda([this](int) { calls += 'C'; });
        event.Add(a);
        event.Add(b);
    }
    std::string Raise() {
        calls.clear();
        event.Invoke(0);
        return calls;
    }
};

struct ChangeCase {
    const char* name;
    std::function<void(Raised&)> aDoes;  // on its first call
    const char* first;                   // calls of the first raise
    const char* second;                  // and of the next
    size_t countAfter;
};

TEST(EventRaise, ChangesDuringARaiseCountFromTheNextOne) {
    const ChangeCase cases[] = {
        {"removes a later one: still called now", [](Raised& r) { r.event.Remove(r.b); }, "AB", "A", 1},
        {"removes itself", [](Raised& r) { r.event.Remove(r.a); }, "AB", "B", 1},
        {"adds one: called from the next raise", [](Raised& r) { r.event.Add(r.c); }, "AB", "ABC", 3},
        {"clears: this raise ends as begun", [](Raised& r) { r.event.Clear(); }, "AB", "", 0},
        {"adds one and removes it again", [](Raised& r) {
             r.event.Add(r.c);
             r.event.Remove(r.c);
         }, "AB", "AB", 2},
        {"adds one, then raises again: the inner raise calls it",
         [](Raised& r) {
             r.event.Add(r.c);
             r.event.Invoke(0);
         },
         "AABCB", "ABC", 3},
        {"removes a later one, then raises again: the inner raise skips it",
         [](Raised& r) {
             r.event.Remove(r.b);
             r.event.Invoke(0);
         },
         "AAB", "A", 1},
    };
    for (const ChangeCase& k : cases) {
        SCOPED_TRACE(k.name);
        Raised r(k.aDoes);
        EXPECT_EQ(r.Raise(), k.first);
        EXPECT_EQ(r.event.Count(), k.countAfter);
        EXPECT_EQ(r.Raise(), k.second);
    }
}

TEST(EventRaise, RemoveTakesTheLastEqualSubscription) {
    Raised r([](Raised&) {});
    r.event.Add(r.a);  // A, B, A
    r.event.Remove(r.a);
    EXPECT_EQ(r.Raise(), "AB");
    r.event.Remove(r.c);  // not subscribed: nothing
    EXPECT_EQ(r.event.Count(), 2u);
}

struct Listener {
    int heard = 0;
    void Hear(int v) { heard += v; }
};
int freeHeard = 0;
void FreeHear(int v) { freeHeard += v; }

TEST(EventRaise, BoundMembersAndFunctionsAreHeldAndRaisedWithoutAllocating) {
    Listener one, two;
    Ev event;
    event.Add(&one, &Listener::Hear);
    event.Add(&two, &Listener::Hear);
    event.Add(Cb::Function(&FreeHear));
    freeHeard = 0;
    size_t allocations = 0;
    {
        testing_support::AllocationProbe probe;
        for (int i = 0; i < 100; ++i) event.Invoke(1);
        Cb same = Cb::Bind(&two, &Listener::Hear);  // as a removal by member builds it
        EXPECT_TRUE(same == Cb::Bind(&two, &Listener::Hear));
        allocations = probe.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(one.heard, 100);
    EXPECT_EQ(two.heard, 100);
    EXPECT_EQ(freeHeard, 100);
    event.Remove(&one, &Listener::Hear);
    event.Invoke(1);
    EXPECT_EQ(one.heard, 100);
    EXPECT_EQ(two.heard, 101);
}

}  // namespace
