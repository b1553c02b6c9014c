/*
 * Stores values in TypeRepository under the type named in each call and reads them back by that
 * type. The tests cover raw pointers, std::any and shared pointers as the stored value, and a map
 * shared by two repositories.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "framework/utilities/type_repository.h"

using Brastel::TypeRepository;

namespace {

struct Service {
    virtual ~Service() = default;
    int id = 0;
};
// Audio and Score add no members; they serve as distinct keys.
struct Audio : Service {};
struct Score : Service {};

TEST(FrameworkTypeRepository, TryCreateKeepsTheFirstAndOverrideNeedsAnEntry) {
    Audio a1, a2;
    Score s;
    a1.id = 1;
    a2.id = 2;
    s.id = 3;
    TypeRepository<Service*> repo;
    repo.TryCreateData<Audio>(&a1);
    repo.TryCreateData<Audio>(&a2);
    EXPECT_EQ(repo.Get<Audio>(), &a1);

    // There is no Score entry to replace, so this call stores nothing.
    repo.OverrideData<Score>(&s);
    EXPECT_FALSE(repo.HasType<Score>());
    repo.OverrideData<Audio>(&a2);
    EXPECT_EQ(repo.Get<Audio>()->id, 2);

    // The entry goes although it holds &a2 and not null: the argument does not have to match the
    // stored value.
    repo.Remove<Audio>(nullptr);
    EXPECT_FALSE(repo.HasType<Audio>());
    repo.Remove<Audio>(&a1);  // nothing left to remove
    EXPECT_TRUE(repo.dataBase->empty());
}

TEST(FrameworkTypeRepository, KeyIsTheTypeNamedAtTheCallNotTheValuesClass) {
    Audio audio;
    TypeRepository<Service*> repo;
    repo.TryCreateData<Service>(&audio);
    EXPECT_TRUE(repo.HasType<Service>());
    EXPECT_FALSE(repo.HasType<Audio>());
    EXPECT_EQ(repo.Get<Service>(), &audio);
}

TEST(FrameworkTypeRepository, MissingEntryThrowsOutOfRangeNamingTheType) {
    TypeRepository<Service*> repo;
    try {
        repo.Get<Score>();
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        // Searches for the name inside the message, so a decorated type name also passes.
        EXPECT_NE(std::string(e.what()).find("Score"), std::string::npos) << e.what();
    }
}

TEST(FrameworkTypeRepository, MapGivenToTheConstructorIsSharedNotCopied) {
    auto map = std::make_shared<TypeRepository<std::any>::Map>();
    TypeRepository<std::any> a(map), b(map);
    a.TryCreateData<int>(5);
    a.TryCreateData<std::string>(std::string("five"));
    EXPECT_EQ(b.Get<int>(), 5);
    EXPECT_EQ(b.Get<std::string>(), "five");
    EXPECT_EQ(map->size(), 2u);
    // A null map is refused at construction.
    EXPECT_THROW(TypeRepository<std::any>(nullptr), std::invalid_argument);
}

TEST(FrameworkTypeRepository, SharedPointersReadBackAsTheKeyClass) {
    TypeRepository<std::shared_ptr<Service>> repo;
    auto score = std::make_shared<Score>();
    score->id = 9;
    repo.TryCreateData<Score>(score);
    // The value is stored as a pointer to Service, but the key type decides what Get returns, so
    // no cast is needed here.
    std::shared_ptr<Score> back = repo.Get<Score>();
    EXPECT_EQ(back, score);
    EXPECT_EQ(back->id, 9);
}

}  // namespace
