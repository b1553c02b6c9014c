#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "framework/records.h"
#include "support/case_names.h"

namespace fs = std::filesystem;
using engine::Prefs;

namespace {

size_t Count(const engine::LogCapture& log, engine::LogLevel level) {
    size_t n = 0;
    for (auto& l : log.lines()) n += l.level == level;
    return n;
}
std::string Dump(const engine::LogCapture& log) {
    std::string out;
    for (auto& l : log.lines()) out += l.text + "\n";
    return out;
}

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
    for (const char* bad : {"{\"a\":", "[1,2,3]", "\"text\"", "\xff\xfe garbage"}) {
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

// Only a missing file is a first run; a store that is there but can't be read
// is left exactly as it was and never written over.
struct UnreadableCase {
    const char* name;
    // Makes dir/prefs.json unreadable; false when this user can read it anyway.
    bool (*make)(const fs::path& file);
};
class PrefsUnreadable : public PrefsStore, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(PrefsUnreadable, WarnsPlaysOnInMemoryAndNeverWritesOverIt) {
    const fs::path file = dir_ / "prefs.json";
    if (!GetParam().make(file)) GTEST_SKIP() << "this user can read a file of mode 000";
    auto before = fs::status(file).type();
    engine::LogCapture log;
    Open();
    EXPECT_TRUE(log.Contains("cannot read " + file.string(), engine::LogLevel::Warning)) << Dump(log);
    EXPECT_TRUE(log.Contains("nothing is saved", engine::LogLevel::Warning));
    EXPECT_FALSE(Prefs::CanSave());
    EXPECT_TRUE(Prefs::All().empty());
    Prefs::SetString("saveKey", R"({"Level":1})");  // the restart's save
    EXPECT_EQ(Prefs::GetString("saveKey"), R"({"Level":1})");  // the run goes on in memory
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(fs::status(file).type(), before);
    fs::permissions(file, fs::perms::owner_all);
    if (fs::is_regular_file(file)) {
        EXPECT_EQ(ReadFile(file), R"({"saveKey":"{\"Level\":3}"})");
    }
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
    EXPECT_EQ(Count(log, engine::LogLevel::Warning), 1u) << Dump(log);
    EXPECT_EQ(Count(log, engine::LogLevel::Error), 0u) << Dump(log);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsUnreadable,
    ::testing::Values(UnreadableCase{"AFolder",
                                     [](const fs::path& f) {
                                         fs::create_directories(f / "inside");
                                         return true;
                                     }},
                      UnreadableCase{"ModeNone",
                                     [](const fs::path& f) {
                                         std::ofstream(f) << R"({"saveKey":"{\"Level\":3}"})";
                                         fs::permissions(f, fs::perms::none);
                                         return !std::ifstream(f).is_open();
                                     }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PrefsStore, MissingFileIsAFirstRunWithoutAWord) {
    engine::LogCapture log;
    Open();
    EXPECT_TRUE(Prefs::CanSave());
    EXPECT_TRUE(Prefs::All().empty());
    EXPECT_EQ(Count(log, engine::LogLevel::Warning) + Count(log, engine::LogLevel::Error), 0u) << Dump(log);
}

// A folder where nothing can be saved is said once, at start, with its cause.
TEST_F(PrefsStore, AFolderGoneSinceTheLastWriteIsMadeAgainOrSaysWhy) {
    const fs::path dir = dir_ / "a" / "crush";
    Prefs::Open(engine::MakeFilePrefsBackend(dir.string()));
    Prefs::SetInt("n", 1);
    fs::remove_all(dir_ / "a");
    Prefs::SetInt("n", 2);
    EXPECT_EQ(ReadFile(dir / "prefs.json"), R"({"n":"2"})");
    fs::remove_all(dir);
    std::ofstream(dir) << "x";
    engine::LogCapture log;
    Prefs::SetInt("n", 3);
    EXPECT_TRUE(log.Contains("preferences: cannot create the folder " + dir.string() + ": Not a directory",
                             engine::LogLevel::Error))
        << Dump(log);
}

struct FolderCase {
    const char* name;
    // Returns the store's folder, built under `root`.
    fs::path (*make)(const fs::path& root);
    const char* cause;  // "" when saving works
    bool needsPermissions;  // skipped for a user whom permissions don't stop
};
class PrefsFolder : public PrefsStore, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(PrefsFolder, SaysOnceAtStartWhyProgressCannotBeSaved) {
    const FolderCase& c = GetParam();
    fs::path dir = c.make(dir_);
    if (c.needsPermissions && ::access((dir_ / "ro").c_str(), W_OK) == 0) {
        fs::permissions(dir_ / "ro", fs::perms::owner_all);
        GTEST_SKIP() << "permissions don't stop this user";
    }
    engine::LogCapture log;
    Prefs::Open(engine::MakeFilePrefsBackend(dir.string()));
    for (int i = 0; i < 3; ++i) Prefs::SetInt("n", i);
    EXPECT_EQ(Prefs::CanSave(), *c.cause == 0);
    if (*c.cause) {
        EXPECT_TRUE(log.Contains("progress cannot be saved", engine::LogLevel::Warning)) << Dump(log);
        EXPECT_TRUE(log.Contains(c.cause, engine::LogLevel::Warning)) << Dump(log);
        EXPECT_FALSE(log.Contains("No such file or directory")) << Dump(log);
        EXPECT_EQ(Count(log, engine::LogLevel::Warning), 1u) << Dump(log);
        EXPECT_EQ(Count(log, engine::LogLevel::Error), 0u) << Dump(log);
        EXPECT_EQ(Prefs::GetInt("n"), 2);  // kept in memory
    } else {
        EXPECT_EQ(Count(log, engine::LogLevel::Warning), 0u) << Dump(log);
        EXPECT_EQ(ReadFile(dir / "prefs.json"), R"({"n":"2"})");
    }
    std::error_code ec;
    fs::permissions(dir_ / "ro", fs::perms::owner_all, ec);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsFolder,
    ::testing::Values(
        FolderCase{"UnderARegularFile",
                   [](const fs::path& root) {
                       std::ofstream(root / "file") << "x";
                       return root / "file" / "crush";
                   },
                   "is a file, not a folder", false},
        FolderCase{"ReadOnly",
                   [](const fs::path& root) {
                       fs::create_directories(root / "ro");
                       fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                       return root / "ro";
                   },
                   "cannot be written: Permission denied", true},
        FolderCase{"MissingUnderAReadOnlyParent",
                   [](const fs::path& root) {
                       fs::create_directories(root / "ro");
                       fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                       return root / "ro" / "a" / "crush";
                   },
                   "cannot be made in", true},
        FolderCase{"MissingUnderAWritableParent", [](const fs::path& root) { return root / "a" / "b"; }, "", false}),
    [](const auto& p) { return std::string(p.param.name); });

// One entry that is not a text is set aside on its own; the others stay.
struct EntryCase {
    const char* file;
    std::map<std::string, std::string> kept;
    std::map<std::string, std::string> setAside;  // key -> text of its copy
};
class PrefsEntries : public PrefsStore, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PrefsEntries, BadEntriesAreSetAsideAndTheRestIsKept) {
    const EntryCase& c = GetParam();
    std::ofstream(dir_ / "prefs.json") << c.file;
    engine::LogCapture log;
    Open();
    EXPECT_EQ(Prefs::All(), c.kept);
    for (auto& [key, text] : c.setAside) {
        EXPECT_EQ(ReadFile(dir_ / ("prefs.json." + key + ".bad")), text) << key;
        EXPECT_TRUE(log.Contains("the entry \"" + key + "\"", engine::LogLevel::Warning)) << Dump(log);
    }
    EXPECT_EQ(Count(log, engine::LogLevel::Warning), c.setAside.size()) << Dump(log);
    Prefs::SetString("k", "v");
    auto after = Prefs::Decode(ReadFile(dir_ / "prefs.json"));
    EXPECT_EQ(after.size(), c.kept.size() + (c.kept.count("k") ? 0 : 1));
    if (c.kept.count("saveKey")) {
        EXPECT_EQ(after["saveKey"], c.kept.at("saveKey"));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsEntries,
    ::testing::Values(EntryCase{R"({"saveKey":"{\"Level\":3}","other":5})", {{"saveKey", R"({"Level":3})"}}, {{"other", "5"}}},
                      EntryCase{R"({"a":null,"saveKey":"x","b":{"c":[1]}})", {{"saveKey", "x"}}, {{"a", "null"}, {"b", R"({"c":[1]})"}}},
                      EntryCase{R"({"n":1})", {}, {{"n", "1"}}},
                      EntryCase{R"({"a":"1","b":"2"})", {{"a", "1"}, {"b", "2"}}, {}}),
                         testing_support::NameBy([](const EntryCase& c) { return std::string(c.file); }));

// However often a launch meets the same bad text, one copy of it is kept.
TEST_F(PrefsStore, OneKeptCopyPerDistinctText) {
    auto names = [&] {
        std::set<std::string> out;
        for (auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
        return out;
    };
    for (int launch = 0; launch < 3; ++launch) {
        std::ofstream(dir_ / "prefs.json") << "{broken";
        Open();
        EXPECT_EQ(Prefs::KeepCopy("saveKey", "{bad record"), (dir_ / "prefs.json.saveKey.bad").string());
    }
    EXPECT_EQ(names(), (std::set<std::string>{"prefs.json", "prefs.json.bad", "prefs.json.saveKey.bad"}));
    std::ofstream(dir_ / "prefs.json") << "{broken differently";
    Open();
    Prefs::KeepCopy("saveKey", "{another bad record");
    Prefs::KeepCopy("saveKey", "{bad record");
    EXPECT_EQ(names(), (std::set<std::string>{"prefs.json.bad", "prefs.json.bad.1", "prefs.json.saveKey.bad",
                                              "prefs.json.saveKey.bad.1"}));
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.bad.1"), "{broken differently");
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.saveKey.bad.1"), "{another bad record");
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

// Nesting deep enough to exhaust the stack of a recursive reader or writer is
// refused before parsing.
TEST(JsonRecord, DeeplyNestedTextIsUnreadableNotACrash) {
    const std::string deep = "{\"Level\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    Brastel::PlayerData p;
    EXPECT_THROW(engine::JsonRecord::Overwrite(deep, p), engine::JsonRecordError);
    std::map<std::string, std::string> rejected;
    EXPECT_THROW(Prefs::Decode(deep, &rejected), std::runtime_error);
    const std::string shallow = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_NO_THROW(Prefs::Decode(shallow, &rejected));
    EXPECT_EQ(rejected.count("a"), 1u);
}

TEST(JsonRecord, CompactPublicFieldsInDeclarationOrderAndPartialOverwrite) {
    Brastel::PlayerData p;
    EXPECT_EQ(engine::JsonRecord::ToJson(p), R"({"ConveyorGame":false,"Level":0})");
    engine::JsonRecord::Overwrite(R"({"Level":3,"Unknown":1})", p);
    EXPECT_EQ(p.Level, 3);
    EXPECT_THROW(engine::JsonRecord::Overwrite(R"({"ConveyorGame":1,"Level":5})", p), engine::JsonRecordError);
    EXPECT_EQ(p.Level, 3);  // a bad member leaves the record untouched
    // A number beyond a double is unreadable text like any other, not an escape.
    EXPECT_THROW(engine::JsonRecord::Overwrite(R"({"Level":1e400})", p), engine::JsonRecordError);
    EXPECT_THROW(engine::Prefs::Decode(R"({"k":"1","n":1e400})"), std::runtime_error);
    try {
        engine::Prefs::Decode(R"({"two\nlines":1})");
        ADD_FAILURE() << "a number value was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), R"(the value of "two\nlines" is not a text)");
    }
    EXPECT_EQ(p.Level, 3);
    auto q = engine::JsonRecord::FromJson<Brastel::PlayerData>(R"({"ConveyorGame":true})");
    EXPECT_TRUE(q.ConveyorGame);
    EXPECT_EQ(q.Level, 0);
}

}  // namespace

namespace {

// A store whose content is bad and beside which nothing can be kept (a
// read-only folder, a full disk): whoever runs the test.
class NoCopyBackend : public engine::PrefsBackend {
public:
    explicit NoCopyBackend(std::string text, int* writes) : text_(std::move(text)), writes_(writes) {}
    std::optional<std::string> Read() override { return text_; }
    bool Write(const std::string&) override {
        ++*writes_;
        return true;
    }
    std::string SetAside(const std::string&) override { throw std::runtime_error("Permission denied"); }
    std::string KeepCopy(const std::string&, const std::string&) override {
        throw std::runtime_error("Permission denied");
    }
    std::string Describe() const override { return "store.json"; }

private:
    std::string text_;
    int* writes_;
};

// No copy made is never reported as one kept, and the only copy left, the
// store's own file, is then never written over.
TEST(PrefsNoCopy, SaysNothingWasKeptAndNeverWritesOverTheOnlyCopy) {
    engine::Engine eng;  // its own store
    struct Case {
        const char* stored;
        const char* said;
    };
    for (Case c : {Case{"{broken", "no copy could be made (Permission denied), so the file is left as it is"},
                   Case{R"({"saveKey":"x","bad":5})", "no copy of it could be made (Permission denied)"}}) {
        int writes = 0;
        engine::LogCapture log;
        Prefs::Open(std::make_unique<NoCopyBackend>(c.stored, &writes));
        EXPECT_TRUE(log.Contains(c.said, engine::LogLevel::Warning)) << Dump(log);
        EXPECT_FALSE(log.Contains("kept it as")) << Dump(log);
        EXPECT_FALSE(Prefs::CanSave());
        Prefs::SetString("saveKey", "new");
        EXPECT_FALSE(Prefs::Save());
        EXPECT_EQ(writes, 0) << c.stored;
    }
    // A record that can't be kept aside stays in the store itself.
    int writes = 0;
    Prefs::Open(std::make_unique<NoCopyBackend>(R"({"saveKey":"{bad"})", &writes));
    EXPECT_TRUE(Prefs::CanSave());
    std::string where = Prefs::KeepCopy("saveKey", "{bad");
    EXPECT_EQ(where.rfind("store.json itself (no copy could be made: Permission denied", 0), 0u) << where;
    EXPECT_FALSE(Prefs::CanSave());
    Prefs::SetString("saveKey", "{}");
    EXPECT_EQ(writes, 0);
    Prefs::OpenMemory();
}

// Writers in one folder at once (several runs sharing a store) each write
// through a temporary file of their own: none fails on another's rename.
TEST_F(PrefsStore, WritersSharingTheFolderDoNotTripEachOther) {
    constexpr int kWriters = 4;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::LogCapture log;
            Prefs::Open(engine::MakeFilePrefsBackend(dir_.string()));
            bool ok = true;
            for (int i = 0; i < 100 && ok; ++i) {
                Prefs::SetInt("writer" + std::to_string(w), i);
                ok = Prefs::Save();
            }
            ::_exit(ok && Count(log, engine::LogLevel::Error) == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // One whole store is left, and no temporary file.
    Open();
    EXPECT_FALSE(Prefs::All().empty());
    for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "prefs.json");
}

}  // namespace
