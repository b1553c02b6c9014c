#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "framework/records.h"

namespace fs = std::filesystem;
using engine::Prefs;

namespace {

class PrefsStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("crush-prefs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string ReadFile(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Open() { Prefs::Open(engine::MakeFilePrefsBackend(dir_.string())); }
    engine::Engine eng_;  // its own store
    fs::path dir_;
};

TEST_F(PrefsStore, EveryChangeIsOnDiskAsOneJsonObjectOfTexts) {
    Open();
    Prefs::SetString("saveKey", R"({"ConveyorGame":false,"Level":0})");
    Prefs::SetInt("n", 5);
    EXPECT_EQ(ReadFile(dir_ / "prefs.json"), R"({"n":"5","saveKey":"{\"ConveyorGame\":false,\"Level\":0}"})");
    Prefs::DeleteKey("n");
    Open();
    EXPECT_FALSE(Prefs::HasKey("n"));
    EXPECT_EQ(Prefs::GetString("saveKey"), R"({"ConveyorGame":false,"Level":0})");
    Prefs::DeleteAll();
    Open();
    EXPECT_TRUE(Prefs::All().empty());
}

TEST_F(PrefsStore, UnreadableFileIsSetAsideWithAWarningAndTheStoreStartsEmpty) {
    for (const char* bad : {"{\"a\":", "[1,2,3]", "{\"a\":1}", "\xff\xfe garbage"}) {
        std::ofstream(dir_ / "prefs.json") << bad;
        engine::LogCapture log;
        Open();
        EXPECT_TRUE(Prefs::All().empty()) << bad;
        EXPECT_TRUE(log.Contains("is unreadable", engine::LogLevel::Warning)) << bad;
        bool kept = false;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("prefs.json.bad", 0) == 0 && ReadFile(e.path()) == bad) kept = true;
        EXPECT_TRUE(kept) << bad;
        Prefs::SetString("k", "v");  // the store works on
        EXPECT_EQ(ReadFile(dir_ / "prefs.json"), R"({"k":"v"})");
        fs::remove(dir_ / "prefs.json");
    }
}

// A writer killed at any moment leaves the old or the new content, never a torn file.
TEST_F(PrefsStore, KillingTheWriterNeverTearsTheFile) {
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Prefs::Open(engine::MakeFilePrefsBackend(dir_.string()));
            std::string big(20000, 'x');
            for (int i = 0;; ++i) Prefs::SetString("k", big + std::to_string(i));
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!fs::exists(dir_ / "prefs.json")) continue;  // killed before the first rename
        auto values = Prefs::Decode(ReadFile(dir_ / "prefs.json"));
        ASSERT_EQ(values.count("k"), 1u);
        EXPECT_EQ(values["k"].substr(0, 20000), std::string(20000, 'x'));
    }
}

TEST(JsonRecord, CompactPublicFieldsInDeclarationOrderAndPartialOverwrite) {
    Brastel::PlayerData p;
    EXPECT_EQ(engine::JsonRecord::ToJson(p), R"({"ConveyorGame":false,"Level":0})");
    engine::JsonRecord::Overwrite(R"({"Level":3,"Unknown":1})", p);
    EXPECT_EQ(p.Level, 3);
    EXPECT_THROW(engine::JsonRecord::Overwrite(R"({"ConveyorGame":1,"Level":5})", p), engine::JsonRecordError);
    EXPECT_EQ(p.Level, 3);  // a bad member leaves the record untouched
    auto q = engine::JsonRecord::FromJson<Brastel::PlayerData>(R"({"ConveyorGame":true})");
    EXPECT_TRUE(q.ConveyorGame);
    EXPECT_EQ(q.Level, 0);
}

}  // namespace
