// Handles and their pools: what a handle reads in a pool for each way it can
// be live, stale, foreign or null, and what a debug build says about it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/slot_pool.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using H = engine::Handle<struct HandleTestTag>;
using Pool = engine::SlotPool<int, H>;

// Pool `a` is the one read; pool `b` lives beside it. Both start with one
// object in slot 0 (generation 1), so a handle of one has the index and
// generation of the other's object.
struct Pools {
    Pool a{"test object"};
    Pool b{"test object"};
    H inA = a.Add(10);
    H inB = b.Add(20);
};

struct HandleCase {
    const char* name;
    std::function<H(Pools&)> handle;  // the handle read from pool a
    std::optional<int> reads;         // the object it reads, none for null
    const char* says;                 // what the debug build logs, "" for nothing
};

void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class HandleRead : public testing::TestWithParam<HandleCase> {};

TEST_P(HandleRead, ReadsWhatItNamesAndSaysWhyNotOnce) {
    const HandleCase& c = GetParam();
    Pools p;
    const H h = c.handle(p);
    LogCapture log;
    const int* got = p.a.Get(h);
    if (c.reads) {
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*got, *c.reads);
    } else {
        EXPECT_EQ(got, nullptr);
    }
    EXPECT_EQ(p.a.Contains(h), c.reads.has_value());
    EXPECT_EQ(p.a.Find(h) != nullptr, c.reads.has_value());
#ifdef NDEBUG
    EXPECT_TRUE(log.lines().empty());
#else
    if (*c.says) {
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log.lines()[0].text.find(c.says), std::string::npos) << log.lines()[0].text;
    } else {
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
    }
#endif
    // Said once per pool: the same read again, and the quiet calls, add nothing.
    log.Clear();
    p.a.Get(h);
    p.a.Contains(h);
    p.a.Remove(c.reads ? H{} : h);
    EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandleRead,
    testing::Values(
        HandleCase{"Live", [](Pools& p) { return p.inA; }, 10, ""},
        HandleCase{"Null", [](Pools&) { return H{}; }, std::nullopt, ""},
        HandleCase{"StaleAfterRemove",
                   [](Pools& p) {
                       p.a.Remove(p.inA);
                       return p.inA;
                   },
                   std::nullopt, "is stale: its object was removed and the slot is free"},
        HandleCase{"StaleAfterTheSlotIsReused",
                   [](Pools& p) {
                       p.a.Remove(p.inA);
                       EXPECT_EQ(p.a.Add(11).index, p.inA.index);
                       return p.inA;
                   },
                   std::nullopt, "the slot holds another since (generation 2)"},
        HandleCase{"ForeignFromALivePool", [](Pools& p) { return p.inB; }, std::nullopt, "is foreign: pool "},
        HandleCase{"ForeignFromADestroyedPool",
                   [](Pools&) {
                       Pool gone;
                       return gone.Add(30);
                   },
                   std::nullopt, "which made it, is gone"}),
    [](const testing::TestParamInfo<HandleCase>& i) { return std::string(i.param.name); });

TEST(HandlePools, LivePoolsNeverShareAnIdAndAFreedOneWaitsItsTurn) {
    auto first = std::make_unique<Pool>();
    const uint32_t id = first->Owner();
    Pool second;
    EXPECT_NE(second.Owner(), id);
    first.reset();
    // The other free ids are handed out before this one is again (pools
    // alive elsewhere in the process take some: a thousand is well short).
    for (int i = 0; i < 1000; ++i) EXPECT_NE(Pool().Owner(), id);
}

TEST(HandlePools, AHandleComparesAndHashesByAllItsParts) {
    Pool a, b;
    const H fromA = a.Add(1), fromB = b.Add(1);
    EXPECT_EQ(fromA.index, fromB.index);
    EXPECT_EQ(fromA.generation, fromB.generation);
    EXPECT_NE(fromA, fromB);
    EXPECT_NE(std::hash<H>()(fromA), std::hash<H>()(fromB));
    EXPECT_EQ(sizeof(H), 8u);
    const H h = H::Make(5, 7, 9);
    EXPECT_EQ(h.Key(), uint64_t{9} << 32 | 7u << 20 | 5u);
}

}  // namespace
