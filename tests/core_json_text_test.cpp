// Texts written into kept buffers must be byte for byte what the JSON
// library dumps: the preference file and the analytics lines are compared,
// read back and kept across builds. And a task queue that keeps its memory
// must still run, hold and drop its work as a queue of std::function did.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json_record.h"
#include "engine/core/prefs.h"
#include "engine/core/reflection.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"

namespace {

struct JsonTextProbe {
    ENGINE_RECORD(JsonTextProbe)
    bool flag = false;
    int count = 0;
    float ratio = 0;
    double exact = 0;
    std::string label;
    std::string hidden;
};

// A field of another kind: written through the JSON value.
struct JsonTextNested {
    ENGINE_RECORD(JsonTextNested)
    int before = 0;
    JsonTextProbe inner;
};

}  // namespace

ENGINE_REGISTER(JsonTextProbe) {
    t.Field("flag", &JsonTextProbe::flag);
    t.Field("count", &JsonTextProbe::count);
    t.Field("ratio", &JsonTextProbe::ratio);
    t.Field("exact", &JsonTextProbe::exact);
    t.Field("label", &JsonTextProbe::label);
    t.Field("hidden", &JsonTextProbe::hidden, engine::Access::Private);
}
ENGINE_REGISTER(JsonTextNested) {
    t.Field("before", &JsonTextNested::before);
    t.Field("inner", &JsonTextNested::inner);
}

namespace {

const float kNotANumber = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

struct TextCase {
    const char* name;
    JsonTextProbe record;
};

TEST(JsonText, RecordsAndTheStoreAreWrittenAsTheLibraryDumpsThem) {
    const std::vector<TextCase> cases = {
        {"defaults", {}},
        {"whole and negative zero", {true, -2147483647 - 1, -0.0f, 3.0, "plain", ""}},
        {"fractions", {false, 7, 0.1f, 1e-7, "a \"quoted\" \\ path/", "x"}},
        {"large", {true, 2147483647, 1e30f, 123456789.125, "\b\f\n\r\t\x01\x1f\x7f", ""}},
        {"not finite", {false, 1, kNotANumber, -kInfinity, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x89", ""}},
    };
    std::string kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = engine::detail::WriteRecord(&c.record, JsonTextProbe::StaticType()).dump();
        engine::JsonRecord::WriteJson(c.record, kept);
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(engine::JsonRecord::ToJson(c.record), expected);
        // The store: every value a text, its keys in order.
        const std::map<std::string, std::string> values = {{c.record.label, expected}, {"saveKey", c.record.label}};
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (auto& [k, v] : values) j[k] = v;
        EXPECT_EQ(engine::Prefs::Encode(values), j.dump());
    }
    EXPECT_EQ(engine::Prefs::Encode({}), "{}");

    JsonTextNested nested;
    nested.inner.label = "in";
    engine::JsonRecord::WriteJson(nested, kept);
    EXPECT_EQ(kept, engine::detail::WriteRecord(&nested, JsonTextNested::StaticType()).dump());

    // Text that is not UTF-8 is refused as the library refuses it.
    JsonTextProbe bad;
    bad.label = "\xff";
    EXPECT_THROW(engine::JsonRecord::WriteJson(bad, kept), nlohmann::json::exception);
    EXPECT_THROW(engine::Prefs::Encode({{"k", "\xc3"}}), nlohmann::json::exception);
}

TEST(TaskQueue, SmallAndLargeWorkRunsOnceAndIsDroppedWhenCleared) {
    engine::Clock clock;
    engine::TaskQueue q(clock);
    auto held = std::make_shared<int>(0);
    std::vector<int> order;
    std::string big(200, 'x');  // a capture past the task's own room
    q.Post([held, &order] { order.push_back(++*held); });
    q.Post([big, &order] { order.push_back(static_cast<int>(big.size())); });
    q.Post(std::function<void()>([&order] { order.push_back(-1); }));
    q.Post([&q, &order] {
        order.push_back(-2);
        q.Post([&order] { order.push_back(-3); });  // waits for the next drain
        q.Drain();                                   // a drain from inside runs that at once
    });
    q.Post([&order] { order.push_back(-4); });
    EXPECT_EQ(held.use_count(), 2);
    q.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 200, -1, -2, -3, -4}));
    EXPECT_EQ(held.use_count(), 1) << "a task ran keeps nothing alive";
    EXPECT_EQ(q.PendingCount(), 0u);

    q.Post([held] {});
    q.Delay(1, [held] {});
    EXPECT_EQ(held.use_count(), 3);
    q.Clear();
    EXPECT_EQ(held.use_count(), 1) << "cleared work is dropped";

    order.clear();
    q.Delay(0.5f, [&order] { order.push_back(5); });
    q.Drain();
    EXPECT_TRUE(order.empty());
    clock.BeginFrame(0.6f);
    q.Drain();
    EXPECT_EQ(order, (std::vector<int>{5}));
}

}  // namespace
