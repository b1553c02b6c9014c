/*
 * Runs the preference store against real files, and checks the record reader and writer beside it.
 * Most tests put a folder into some starting state, open a store on it, change values through the
 * static Prefs calls, and then compare the bytes on disk and the captured log lines with what is
 * expected. The Prefs calls act on a store that belongs to an engine object, so a test needs a
 * live one before it opens anything. A log capture has to exist before the open whose warnings it
 * is meant to see. Kills, runs that share a folder and a full disk are played out in forked
 * children, which report back through files or their exit status.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"
#include "engine/core/one_line.h"
#include "engine/core/prefs.h"
#include "engine/platform/desktop_prefs.h"
#include "framework/records.h"
#include "support/case_names.h"
#include "support/files.h"

namespace fs = std::filesystem;
using engine::Prefs;

namespace {

// The comparison adds 0 or 1 and matches the level exactly: for lines at Warning, Error, Warning,
// the count for Warning is 2 and the error is not included.
size_t Count(const engine::LogCapture& log, engine::LogLevel level) {
    size_t n = 0;
    for (auto& l : log.lines()) n += l.level == level;
    return n;
}
// Streamed into assertions, so a failing check prints the lines that were logged.
std::string Dump(const engine::LogCapture& log) {
    std::string out;
    for (auto& l : log.lines()) out += l.text + "\n";
    return out;
}

// Gives each test a fresh folder and an engine of its own. TearDown ends the folder object while
// eng_ is still alive, because the fixture's members are destroyed only after it.
class PrefsStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The optional lets the folder be made here instead of when the fixture is constructed,
        // and lets TearDown end it at a chosen moment.
        scratch_.emplace("prefs");
        dir_ = scratch_->dir();
    }
    void TearDown() override { scratch_.reset(); }
    // Returns an empty text for a file that can't be opened as well as for an empty one, so a
    // comparison with "" alone does not show that the file exists.
    std::string ReadFile(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A second call within a test stands for a restart: a new backend reads the same folder, so
    // what is seen afterwards has to come from disk.
    void Open() { Prefs::Open(engine::MakeFilePrefsBackend(dir_.string())); }
    engine::Engine eng_;  // its own store
    std::optional<test_support::TempFolder> scratch_;
    fs::path dir_;
};

TEST_F(PrefsStore, EveryChangeIsOnDiskAsOneJsonObjectOfTexts) {
    Open();
    Prefs::SetString("saveKey", R"({"ConveyorGame":false,"Level":0})");
    Prefs::SetInt("n", 5);
    // There is no explicit save before this check, so each setter must have written by itself. The
    // integer is stored as the text "5", and "n" comes before "saveKey" although it was set later.
    EXPECT_EQ(ReadFile(dir_ / "prefs.json"), R"({"n":"5","saveKey":"{\"ConveyorGame\":false,\"Level\":0}"})");
    Prefs::DeleteKey("n");
    // Reopening shows that the deletion reached the file and did not just change the values in
    // memory.
    Open();
    EXPECT_FALSE(Prefs::HasKey("n"));
    EXPECT_EQ(Prefs::GetString("saveKey"), R"({"ConveyorGame":false,"Level":0})");
    Prefs::DeleteAll();
    Open();
    EXPECT_TRUE(Prefs::All().empty());
}

TEST_F(PrefsStore, UnreadableFileIsSetAsideWithAWarningAndTheStoreStartsEmpty) {
    using namespace std::string_literals;
    // The s suffix builds each text with its full length. Without it, the texts with an embedded
    // NUL would end at that byte, and the content after it would never reach the file.
    for (const std::string& bad :
         {"{\"a\":"s, "[1,2,3]"s, "\"text\""s, "\xff\xfe garbage"s,
          // A reader that took one of these would drop the rest at the next save.
          R"({"saveKey":"{\"Level\":9}","saveKey":"{\"Level\":2}"})"s, "{\"k\":\"v\"}\0{\"x\":\"1\"}"s,
          "{\"k\":\"v\"} and more"s, R"({"k":"v"}{"k":"w"})"s, "{\"k\":\"a\0b\"}"s}) {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before Open reads them. The other one-line writes in these tests depend on the same
        // thing.
        std::ofstream(dir_ / "prefs.json") << bad;
        engine::LogCapture log;
        Open();
        EXPECT_TRUE(Prefs::All().empty()) << bad;
        EXPECT_TRUE(log.Contains("is unreadable", engine::LogLevel::Warning)) << bad;
        bool kept = false;
        // Copies from earlier rounds stay in the folder, so a later one can carry a number after
        // ".bad". The search therefore matches the start of the name and then the exact content.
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
    // Also becomes the last part of the test's name, so it has to be unique in its list and made
    // of letters, digits or underscores.
    const char* name;
    // Makes dir/prefs.json unreadable; false when this user can read it anyway.
    bool (*make)(const fs::path& file);
};
// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }
// PrefsStore brings the folder and the engine, and the second base adds GetParam, so one test body
// runs once per case.
class PrefsUnreadable : public PrefsStore, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(PrefsUnreadable, WarnsPlaysOnInMemoryAndNeverWritesOverIt) {
    const fs::path file = dir_ / "prefs.json";
    if (!GetParam().make(file)) GTEST_SKIP() << "this user can read a file of mode 000";
    // The status follows links, so the link to a device reports the device's type. Had a save
    // replaced the link with a plain file, the comparison further down would see a different type.
    auto before = fs::status(file).type();
    std::error_code ec;
    // A size is asked for only when the path is a regular file, since file_size reports an error
    // for a folder, FIFO or device. Those use 0, which is not looked at later.
    const auto sizeBefore = fs::is_regular_file(file, ec) ? fs::file_size(file) : 0;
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
    // Never through a link: that would change the device it names.
    if (!fs::is_symlink(file)) fs::permissions(file, fs::perms::owner_all);
    if (fs::is_regular_file(file)) {
        const std::string kept = R"({"saveKey":"{\"Level\":3}"})";
        // Only the start is compared because the oversized case pads its record with spaces. The
        // size check after it covers the rest of the file.
        EXPECT_EQ(ReadFile(file).substr(0, kept.size()), kept);
        EXPECT_EQ(fs::file_size(file), sizeBefore);
    }
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
    // A setter and a save have followed the failed open by now, and neither may add a second
    // warning.
    EXPECT_EQ(Count(log, engine::LogLevel::Warning), 1u) << Dump(log);
    EXPECT_EQ(Count(log, engine::LogLevel::Error), 0u) << Dump(log);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsUnreadable,
    ::testing::Values(UnreadableCase{"AFolder",
                                     [](const fs::path& f) {
                                         // The inner folder keeps the outer one from being empty,
                                         // so a plain remove of the store's path would fail rather
                                         // than clear the way for a new file.
                                         fs::create_directories(f / "inside");
                                         return true;
                                     }},
                      UnreadableCase{"ModeNone",
                                     [](const fs::path& f) {
                                         // The content has to be written before the mode is taken
                                         // away. Trying to open the file afterwards tells whether
                                         // mode 000 stops this user at all; it does not stop root,
                                         // and the test is then skipped.
                                         std::ofstream(f) << R"({"saveKey":"{\"Level\":3}"})";
                                         fs::permissions(f, fs::perms::none);
                                         return !std::ifstream(f).is_open();
                                     }},
                      // Opening a FIFO waits for a writer; a device never ends.
                      UnreadableCase{"AFifo", [](const fs::path& f) { return ::mkfifo(f.c_str(), 0600) == 0; }},
                      UnreadableCase{"LinkedToDevZero",
                                     [](const fs::path& f) {
                                         // Reading this to its end would never finish, so the
                                         // store has to refuse it by its kind and not by what it
                                         // contains.
                                         fs::create_symlink("/dev/zero", f);
                                         return true;
                                     }},
                      UnreadableCase{"OverTheSizeLimit",
                                     [](const fs::path& f) {
                                         // The record alone is a valid store, and trailing spaces
                                         // are legal JSON. The padding equals the whole limit, so
                                         // the file exceeds it by the length of the record, and
                                         // size is the one reason left to refuse it.
                                         std::ofstream(f) << R"({"saveKey":"{\"Level\":3}"})"
                                                          << std::string(engine::kPrefsFileLimit, ' ');
                                         return true;
                                     }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PrefsStore, MissingFileIsAFirstRunWithoutAWord) {
    engine::LogCapture log;
    Open();
    // Having no file yet must not be taken for an unreadable one: saving stays allowed, so the
    // first change can create it.
    EXPECT_TRUE(Prefs::CanSave());
    EXPECT_TRUE(Prefs::All().empty());
    EXPECT_EQ(Count(log, engine::LogLevel::Warning) + Count(log, engine::LogLevel::Error), 0u) << Dump(log);
}

// A folder where nothing can be saved is said once, at start, with its cause.
TEST_F(PrefsStore, AFolderGoneSinceTheLastWriteIsMadeAgainOrSaysWhy) {
    const fs::path dir = dir_ / "a" / "crush";
    Prefs::Open(engine::MakeFilePrefsBackend(dir.string()));
    Prefs::SetInt("n", 1);
    // Removes both levels, so the next save has to create the parent as well as the store's own
    // folder.
    fs::remove_all(dir_ / "a");
    Prefs::SetInt("n", 2);
    EXPECT_EQ(ReadFile(dir / "prefs.json"), R"({"n":"2"})");
    fs::remove_all(dir);
    // A plain file now has the folder's name. The folder can't be made again, and the next save
    // has to name that cause.
    std::ofstream(dir) << "x";
    engine::LogCapture log;
    Prefs::SetInt("n", 3);
    EXPECT_TRUE(log.Contains("preferences: cannot create the folder " + dir.string() + ": Not a directory",
                             engine::LogLevel::Warning))
        << Dump(log);
}

struct FolderCase {
    const char* name;
    // Returns the store's folder, built under `root`.
    fs::path (*make)(const fs::path& root);
    const char* cause;  // "" when saving works
    bool needsPermissions;  // skipped for a user whom permissions don't stop
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
class PrefsFolder : public PrefsStore, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(PrefsFolder, SaysOnceAtStartWhyProgressCannotBeSaved) {
    const FolderCase& c = GetParam();
    fs::path dir = c.make(dir_);
    // Asks the system whether the mode really binds this user. If it doesn't, the rights are given
    // back before the skip, because the skip leaves the test at once and the restore at the end
    // would not run.
    if (c.needsPermissions && ::access((dir_ / "ro").c_str(), W_OK) == 0) {
        fs::permissions(dir_ / "ro", fs::perms::owner_all);
        GTEST_SKIP() << "permissions don't stop this user";
    }
    engine::LogCapture log;
    Prefs::Open(engine::MakeFilePrefsBackend(dir.string()));
    // Three changes give a repeated warning the chance to appear. The last value is 2, which both
    // branches below look for, in memory or on disk.
    for (int i = 0; i < 3; ++i) Prefs::SetInt("n", i);
    // An empty cause has the terminating zero as its first character, so this expects saving to
    // work exactly when the case names no cause.
    EXPECT_EQ(Prefs::CanSave(), *c.cause == 0);
    if (*c.cause) {
        EXPECT_TRUE(log.Contains("progress cannot be saved", engine::LogLevel::Warning)) << Dump(log);
        EXPECT_TRUE(log.Contains(c.cause, engine::LogLevel::Warning)) << Dump(log);
        // For a path with several absent levels, the warning must name what blocks their creation,
        // not merely say that the folder isn't there.
        EXPECT_FALSE(log.Contains("No such file or directory")) << Dump(log);
        EXPECT_EQ(Count(log, engine::LogLevel::Warning), 1u) << Dump(log);
        EXPECT_EQ(Count(log, engine::LogLevel::Error), 0u) << Dump(log);
        EXPECT_EQ(Prefs::GetInt("n"), 2);  // kept in memory
    } else {
        EXPECT_EQ(Count(log, engine::LogLevel::Warning), 0u) << Dump(log);
        EXPECT_EQ(ReadFile(dir / "prefs.json"), R"({"n":"2"})");
    }
    std::error_code ec;
    // Gives the rights back so the folder can be cleaned up. Two of the four cases have no "ro",
    // and the error_code overload keeps that from throwing.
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
                       // Read and execute rights leave the folder open to listing and entering, so
                       // writing is the one thing refused.
                       fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                       return root / "ro";
                   },
                   "cannot be written: Permission denied", true},
        FolderCase{"MissingUnderAReadOnlyParent",
                   [](const fs::path& root) {
                       fs::create_directories(root / "ro");
                       fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                       // Two levels are absent below "ro", so the warning has to come from the
                       // nearest folder that does exist.
                       return root / "ro" / "a" / "crush";
                   },
                   "cannot be made in", true},
        FolderCase{"MissingUnderAWritableParent", [](const fs::path& root) { return root / "a" / "b"; }, "", false}),
    [](const auto& p) { return std::string(p.param.name); });

// One entry that is not a text is set aside on its own; the others stay.
struct EntryCase {
    const char* file;
    // The entries that must load, as decoded texts: the file's {\"Level\":3} appears here without
    // its backslashes.
    std::map<std::string, std::string> kept;
    std::map<std::string, std::string> setAside;  // key -> text of its copy
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << engine::Excerpt(c.file); }
class PrefsEntries : public PrefsStore, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PrefsEntries, BadEntriesAreSetAsideAndTheRestIsKept) {
    const EntryCase& c = GetParam();
    std::ofstream(dir_ / "prefs.json") << c.file;
    engine::LogCapture log;
    Open();
    EXPECT_EQ(Prefs::All(), c.kept);
    for (auto& [key, text] : c.setAside) {
        // The copy holds the value exactly as it was spelled in the file, quotes and escapes
        // included. Texts such as 1e400 or tru have no parsed value to write back, so the source
        // characters must be kept.
        EXPECT_EQ(ReadFile(dir_ / ("prefs.json." + key + ".bad")), text) << key;
        EXPECT_TRUE(log.Contains("the entry \"" + key + "\"", engine::LogLevel::Warning)) << Dump(log);
    }
    // One warning per entry set aside: the case with "a" and "b" expects two, and a file with none
    // expects silence.
    EXPECT_EQ(Count(log, engine::LogLevel::Warning), c.setAside.size()) << Dump(log);
    Prefs::SetString("k", "v");
    auto after = Prefs::Decode(ReadFile(dir_ / "prefs.json"));
    // The rewritten file holds the kept entries plus "k", and the rejected ones are gone from it.
    // With "a" and "b" kept that makes 3, and with nothing kept it makes 1.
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
                      EntryCase{R"({"a":"1","b":"2"})", {{"a", "1"}, {"b", "2"}}, {}},
                      // A text the reader refuses costs that entry alone.
                      EntryCase{"{\"name\":\"\xff\xfe\",\"saveKey\":\"{\\\"Level\\\":4}\"}", {{"saveKey", R"({"Level":4})"}},
                                {{"name", "\"\xff\xfe\""}}},
                      EntryCase{R"({"esc":"\q","saveKey":"x","n":1e400,"t":tru})", {{"saveKey", "x"}},
                                {{"esc", R"("\q")"}, {"n", "1e400"}, {"t", "tru"}}},
                      EntryCase{R"({"deep":{"k":1,"k":2},"saveKey":"x"})", {{"saveKey", "x"}},
                                {{"deep", R"({"k":1,"k":2})"}}},
                      EntryCase{"\xEF\xBB\xBF {\"saveKey\":\"x\"}\n", {{"saveKey", "x"}}, {}}),
                         testing_support::NameBy([](const EntryCase& c) { return std::string(c.file); }));

// However often a launch meets the same bad text, one copy of it is kept.
TEST_F(PrefsStore, OneKeptCopyPerDistinctText) {
    // A set makes the comparison independent of the order in which the folder is listed.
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
    // After three launches there is one copy of each text. The store's file is still in place
    // because its text was already kept by the first launch, so there was nothing new to move
    // aside.
    EXPECT_EQ(names(), (std::set<std::string>{"prefs.json", "prefs.json.bad", "prefs.json.saveKey.bad"}));
    std::ofstream(dir_ / "prefs.json") << "{broken differently";
    Open();
    Prefs::KeepCopy("saveKey", "{another bad record");
    Prefs::KeepCopy("saveKey", "{bad record");
    // A new text moves the store's file to the next free number, so prefs.json is gone this time.
    // Offering the first record again adds no third copy, because ".bad" already holds that text.
    EXPECT_EQ(names(), (std::set<std::string>{"prefs.json.bad", "prefs.json.bad.1", "prefs.json.saveKey.bad",
                                              "prefs.json.saveKey.bad.1"}));
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.bad.1"), "{broken differently");
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.saveKey.bad.1"), "{another bad record");
}

// A writer killed at any moment leaves the old or the new content, never a torn file.
TEST_F(PrefsStore, KillingTheWriterNeverTearsTheFile) {
    // The delay before the kill grows by 1.5 ms a round, from 2 ms to 18.5 ms, so the signal lands
    // at different points of the write cycle. The file is carried over from round to round.
    for (int round = 0; round < 12; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Prefs::Open(engine::MakeFilePrefsBackend(dir_.string()));
            std::string big(20000, 'x');
            // This loop has no exit, so the child ends by the signal and never runs on into the
            // parent's test code. The long value gives each write a size at which a partial one
            // would show.
            for (int i = 0;; ++i) Prefs::SetString("k", big + std::to_string(i));
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(child, SIGKILL);
        // Waiting until the child is gone ensures that nobody is still writing when the file is
        // read.
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!fs::exists(dir_ / "prefs.json")) continue;  // killed before the first rename
        // Decode throws on a torn text, which fails the test by itself. The checks after it make
        // sure the value is whole too.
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
    // Passing a map does not soften this error: text nested this deeply is refused as a whole, not
    // entry by entry.
    std::map<std::string, std::string> rejected;
    EXPECT_THROW(Prefs::Decode(deep, &rejected), std::runtime_error);
    // At 200 levels the text is still parsed. The array is not a text, so with a map given the
    // entry "a" lands there instead of causing an exception.
    const std::string shallow = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_NO_THROW(Prefs::Decode(shallow, &rejected));
    EXPECT_EQ(rejected.count("a"), 1u);
}

TEST(JsonRecord, CompactPublicFieldsInDeclarationOrderAndPartialOverwrite) {
    Brastel::PlayerData p;
    EXPECT_EQ(engine::JsonRecord::ToJson(p), R"({"ConveyorGame":false,"Level":0})");
    // A member the record doesn't have is ignored, and one the text doesn't mention keeps its
    // value.
    engine::JsonRecord::Overwrite(R"({"Level":3,"Unknown":1})", p);
    EXPECT_EQ(p.Level, 3);
    EXPECT_THROW(engine::JsonRecord::Overwrite(R"({"ConveyorGame":1,"Level":5})", p), engine::JsonRecordError);
    EXPECT_EQ(p.Level, 3);  // a bad member leaves the record untouched
    // A number beyond a double is unreadable text like any other, not an escape.
    EXPECT_THROW(engine::JsonRecord::Overwrite(R"({"Level":1e400})", p), engine::JsonRecordError);
    EXPECT_THROW(engine::Prefs::Decode(R"({"k":"1","n":1e400})"), std::runtime_error);
    // Caught by hand because the wording matters here. The line break in the key must be shown as
    // a backslash and an n, so the message stays on one line.
    try {
        engine::Prefs::Decode(R"({"two\nlines":1})");
        ADD_FAILURE() << "a number value was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), R"(the value of "two\nlines" is not a text)");
    }
    EXPECT_EQ(p.Level, 3);
    // Starts from a default record, so the Level that the text leaves out is 0 and not the 3 held
    // by p.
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
    // The counter belongs to the test because the backend itself is handed over to Prefs. It has
    // to outlive every write made through this object.
    explicit NoCopyBackend(std::string text, int* writes) : text_(std::move(text)), writes_(writes) {}
    std::optional<std::string> Read() override { return text_; }
    // Reports success so that a refusal to save can't be blamed on the backend; the store has to
    // decide on it before coming here. A count above zero therefore means that it tried to write.
    bool Write(const std::string&) override {
        ++*writes_;
        return true;
    }
    // Throwing is how a backend says that no copy was made, and the message is expected to turn up
    // in the warning.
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
    // The first text is unreadable as a whole, the second has a single bad entry. In both,
    // rewriting the file would destroy the last copy of something, so saving has to be off from
    // the start.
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
    // This store is readable, and just the record inside its value is broken. Saving is allowed
    // until KeepCopy is asked to preserve that record and fails, after which the store's file is
    // the only place that has it.
    Prefs::Open(std::make_unique<NoCopyBackend>(R"({"saveKey":"{bad"})", &writes));
    EXPECT_TRUE(Prefs::CanSave());
    std::string where = Prefs::KeepCopy("saveKey", "{bad");
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(where.rfind("store.json itself (no copy could be made: Permission denied", 0), 0u) << where;
    EXPECT_FALSE(Prefs::CanSave());
    Prefs::SetString("saveKey", "{}");
    EXPECT_EQ(writes, 0);
    // Swaps out the backend that points at writes, because that counter is destroyed before eng
    // is.
    Prefs::OpenMemory();
}

// Runs sharing one folder: each writes through a temporary file of its own
// under the folder's lock, and one that would write over progress another
// saved since it read the store says so once and saves no more. So the
// stored level never goes down, however the saves interleave.
TEST_F(PrefsStore, RunsSharingTheFolderNeverTakeTheStoredLevelBack) {
    constexpr int kRuns = 4;
    std::vector<pid_t> children;
    for (int w = 0; w < kRuns; ++w) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::LogCapture log;
            Prefs::Open(engine::MakeFilePrefsBackend(dir_.string()));
            int level = Prefs::GetInt("level");
            // Remains -1 if no save of this run succeeds, so such a run can't raise the highest
            // level computed below.
            int saved = -1;
            for (int i = 0; i < 100; ++i) {
                Prefs::SetInt("level", ++level);
                // Once a run has been refused it stops, and saved keeps the last level that Save
                // confirmed.
                if (!Prefs::Save()) break;
                saved = level;
            }
            // The level goes through a file because the exit status is used for the log check. The
            // child then leaves by _exit, which runs no destructors, so it can't tear down the
            // fixture it shares with the parent.
            std::ofstream(dir_ / ("saved" + std::to_string(w))) << saved;
            const bool quiet = Count(log, engine::LogLevel::Warning) <= 1 && Count(log, engine::LogLevel::Error) == 0;
            ::_exit(quiet ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int highest = -1;
    for (int w = 0; w < kRuns; ++w) {
        // A child that died before writing its file leaves an empty text here, and stoi then
        // throws and fails the test.
        highest = std::max(highest, std::stoi(ReadFile(dir_ / ("saved" + std::to_string(w)))));
        // Removed so that the final listing can insist on prefs.json being the one file in the
        // folder.
        fs::remove(dir_ / ("saved" + std::to_string(w)));
    }
    // One whole store with the highest level any run saved, and no temporary file.
    Open();
    EXPECT_EQ(Prefs::GetInt("level", -1), highest);
    for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "prefs.json");
}

// The same, one step at a time: another run saves a higher level after this
// one read the store.
TEST_F(PrefsStore, ASaveOverAnotherRunsNewerStoreIsRefusedOnce) {
    std::ofstream(dir_ / "prefs.json") << R"({"saveKey":"{\"Level\":3}"})";
    engine::LogCapture log;
    Open();
    // Goes through, because the file is still as this run read it.
    Prefs::SetString("saveKey", R"({"Level":4})");
    {
        // While this engine lives, the Prefs calls work on its store. At the closing brace they
        // return to the store of eng_, which still knows Level 4 while the file says 9.
        engine::Engine other;  // the second run, on the same folder
        Prefs::Open(engine::MakeFilePrefsBackend(dir_.string()));
        Prefs::SetString("saveKey", R"({"Level":9})");
    }
    Prefs::SetString("saveKey", R"({"Level":5})");
    EXPECT_FALSE(Prefs::Save());
    // Another try after the refusal: the file must still say 9, and the log must not gain a second
    // warning.
    Prefs::SetString("saveKey", R"({"Level":6})");
    EXPECT_EQ(ReadFile(dir_ / "prefs.json"), R"({"saveKey":"{\"Level\":9}"})");
    EXPECT_TRUE(log.Contains("has changed since this run read it", engine::LogLevel::Warning)) << Dump(log);
    EXPECT_EQ(Count(log, engine::LogLevel::Warning), 1u) << Dump(log);
}

// Where the store's file stands in the folder, and what a save then does.
struct FileCase {
    const char* name;
    void (*make)(const fs::path& dir);
    // What the store should say right after opening, before anything has been saved.
    bool canSave;
    // What the folder holds after a save of "new": file -> text ("" for a link).
    std::map<std::string, std::string> after;
    const char* warning;  // "" for none
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
class PrefsFile : public PrefsStore, public ::testing::WithParamInterface<FileCase> {};

TEST_P(PrefsFile, SavesWhereAndOnlyWhereItMay) {
    const FileCase& c = GetParam();
    c.make(dir_);
    engine::LogCapture log;
    Open();
    EXPECT_EQ(Prefs::CanSave(), c.canSave);
    Prefs::SetString("saveKey", "new");
    std::map<std::string, std::string> after;
    for (auto& e : fs::recursive_directory_iterator(dir_)) {
        // Real folders are left out, but a link is listed whatever it points to.
        if (e.is_directory() && !e.is_symlink()) continue;
        // A link is recorded as "", so a save that replaced it with a plain file would show up as
        // text under that name. Names are relative to the folder, as in synced/real.json.
        after[e.path().lexically_relative(dir_).string()] = e.is_symlink() ? "" : ReadFile(e.path());
    }
    EXPECT_EQ(after, c.after);
    if (*c.warning) {
        EXPECT_TRUE(log.Contains(c.warning, engine::LogLevel::Warning)) << Dump(log);
    }
    EXPECT_EQ(Count(log, engine::LogLevel::Warning), *c.warning ? 1u : 0u) << Dump(log);
    std::error_code ec;
    fs::permissions(dir_ / "prefs.json", fs::perms::owner_all, ec);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsFile,
    ::testing::Values(
        FileCase{"LinkedIsWrittenThroughToItsTarget",
                 [](const fs::path& dir) {
                     fs::create_directories(dir / "synced");
                     std::ofstream(dir / "synced" / "real.json") << R"({"saveKey":"old"})";
                     // The target is relative, so it counts from the link's folder and not from
                     // the working directory. The next case uses an absolute target that doesn't
                     // exist yet.
                     fs::create_symlink("synced/real.json", dir / "prefs.json");
                 },
                 true,
                 {{"prefs.json", ""}, {"synced/real.json", R"({"saveKey":"new"})"}},
                 ""},
        FileCase{"LinkToNothingYetCreatesItsTarget",
                 [](const fs::path& dir) {
                     fs::create_directories(dir / "synced");
                     fs::create_symlink(dir / "synced" / "real.json", dir / "prefs.json");
                 },
                 true,
                 {{"prefs.json", ""}, {"synced/real.json", R"({"saveKey":"new"})"}},
                 ""},
        FileCase{"ReadOnlyIsNotReplaced",
                 [](const fs::path& dir) {
                     std::ofstream(dir / "prefs.json") << R"({"saveKey":"old"})";
                     // Renaming a new file over this one needs rights on the folder and not on the
                     // file, so the mode would not stop such a save by itself. The store has to
                     // notice it and refuse.
                     fs::permissions(dir / "prefs.json", fs::perms::owner_read);
                 },
                 false,
                 {{"prefs.json", R"({"saveKey":"old"})"}},
                 "is read-only"},
        FileCase{"TemporaryFilesOfKilledRunsAreRemoved",
                 [](const fs::path& dir) {
                     std::ofstream(dir / "prefs.json") << R"({"saveKey":"old"})";
                     // This file and the next look like leftovers of interrupted writes and must
                     // disappear. The two after them must stay: one has a different ending after
                     // ".tmp.", the other does not begin with the store's name.
                     std::ofstream(dir / "prefs.json.tmp.a1B2c3") << R"({"sav)";
                     std::ofstream(dir / "prefs.json.saveKey.bad.tmp.Zz0099") << "{";
                     std::ofstream(dir / "prefs.json.tmp.notes") << "mine";
                     std::ofstream(dir / "other.tmp.a1B2c3") << "mine";
                 },
                 true,
                 {{"prefs.json", R"({"saveKey":"new"})"}, {"prefs.json.tmp.notes", "mine"}, {"other.tmp.a1B2c3", "mine"}},
                 ""}),
    [](const auto& p) { return std::string(p.param.name); });

// A disk that takes nothing more (a file size limit stands in for a full
// disk, whoever runs the test): a save that keeps failing is told once, and a
// copy that can't be written leaves nothing behind.
TEST_F(PrefsStore, AFullDiskIsToldOnceAndLeavesNoEmptyCopy) {
    // The 300 digits are not a text, so this entry has to be set aside, and its copy alone is far
    // larger than the 64 bytes the child may write.
    std::ofstream(dir_ / "prefs.json") << R"({"saveKey":"kept","bad":)" << std::string(300, '1') << "}";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child because it holds for the whole process and would hit the
    // parent's own writes as well.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Files can't grow past 64 bytes from here on. With the signal ignored, a write beyond
        // that fails with "File too large" instead of ending the process.
        struct rlimit limit {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        engine::LogCapture log;
        Prefs::Open(engine::MakeFilePrefsBackend(dir_.string()));
        const bool copyRefused = log.Contains("no copy of it could be made") && !Prefs::CanSave();
        // The bad entry's text is still only in the store: it stays as it is.
        Prefs::OpenMemory();
        // The second part needs a first run without a file, so that saving is allowed and fails on
        // size alone.
        fs::remove(dir_ / "prefs.json");
        engine::LogCapture saves;
        Prefs::Open(engine::MakeFilePrefsBackend(dir_.string()));
        // Each save would need 109 bytes, so all five fail. The number at the end makes every one
        // a real change.
        for (int i = 0; i < 5; ++i) Prefs::SetString("k", std::string(100, 'x') + std::to_string(i));
        const bool toldOnce = Count(saves, engine::LogLevel::Warning) == 1 && Count(saves, engine::LogLevel::Error) == 0 &&
                              saves.Contains("File too large");
        ::_exit((copyRefused ? 0 : 1) | (toldOnce ? 0 : 2));
    }
    // The child sets bit 1 if the failed copy went unreported and bit 2 if the failed saves were
    // not told exactly once, so a status of 3 means both.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the failed copy was not reported as such";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "repeated failed saves were not told exactly once";
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir_)) left.insert(e.path().filename().string());
    // The folder must be empty: no store, since no save fitted, and no copy or temporary file cut
    // short. The message is evaluated only when the check fails, so begin() is not dereferenced on
    // an empty set.
    EXPECT_TRUE(left.empty()) << *left.begin();
}

}  // namespace
