// The pool of open databases: handles, names and remembered passwords.
#include <gtest/gtest.h>

#include "fake_environment.h"
#include "vorlan/engine/pool.h"

namespace {

// Pins how the pool of open databases hands out handles, compares names, owns its databases and
// remembers passwords. Add takes a database over from the caller's unique_ptr; Remove and CloseAll
// destroy it, while Detach gives it back. Each test has a pool of its own, but the close hook is
// process-wide, so the tests that set it also reset it.
class PoolTest : public ::testing::Test {
 protected:
  FakeEnvironment environment;
  TDBPoolManager pool;
};

// Names compare as files: trimmed equal, or one device and inode; case
// counts.
TEST_F(PoolTest, FindsByTrimmedNameAsAFile) {
  auto database = std::make_unique<TDBManager>();
  TDBManager* raw = database.get();
  TDBHandle handle = pool.Add("C:\\Data\\Kunden.dbd", database);
  ASSERT_NE(handle, nullptr);
  // Add takes the pointer by reference and empties it when the pool has taken the database over.
  EXPECT_EQ(database, nullptr);
  EXPECT_EQ(pool.FindByName("  C:\\Data\\Kunden.dbd  "), raw);
  EXPECT_EQ(pool.FindByName("c:\\data\\KUNDEN.DBD"), nullptr);
  EXPECT_EQ(pool.FindHandleByName("C:\\Data\\Kunden.dbd"), handle);
  EXPECT_EQ(pool.FindByName("C:\\Data\\Kunden"), nullptr);
  EXPECT_EQ(pool.Find(handle), raw);
  EXPECT_EQ(pool.FindHandle(raw), handle);
  EXPECT_EQ(pool.GetName(handle), "C:\\Data\\Kunden.dbd");
}

TEST_F(PoolTest, NamesAreTrimmedWhenListed) {
  auto database = std::make_unique<TDBManager>();
  TDBHandle handle = pool.Add("  /data/a.dbd ", database);
  EXPECT_EQ(pool.GetName(handle), "/data/a.dbd");
}

TEST_F(PoolTest, InMemoryDatabasesShareTheEmptyName) {
  TDBHandle first = pool.Add(std::make_unique<TDBManager>());
  TDBHandle second = pool.Add(std::make_unique<TDBManager>());
  // The empty name is exempt from the rule of one database per name. A search for it, or for
  // blanks alone, gives the database added first.
  EXPECT_NE(first, second);
  EXPECT_EQ(pool.GetCount(), 2);
  EXPECT_EQ(pool.FindHandleByName(""), first);
  EXPECT_EQ(pool.FindHandleByName("   "), first);
  EXPECT_EQ(pool.GetHandle(1), second);
  // An index outside 0 to count - 1 gives null, as does adding a null database.
  EXPECT_EQ(pool.GetHandle(2), nullptr);
  EXPECT_EQ(pool.GetHandle(-1), nullptr);
  EXPECT_EQ(pool.Add(nullptr), nullptr);
}

TEST_F(PoolTest, ASecondDatabaseUnderATakenNameStaysWithTheCaller) {
  auto first = std::make_unique<TDBManager>();
  TDBManager* listed = first.get();
  TDBHandle handle = pool.Add("/data/x.dbd", first);
  auto second = std::make_unique<TDBManager>();
  // After trimming, the name is taken, so the handle returned belongs to the first database. The
  // caller can tell by the pointer, which stays set when nothing was listed.
  EXPECT_EQ(pool.Add(" /data/x.dbd", second), handle);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pool.GetCount(), 1);
  EXPECT_EQ(pool.FindByName("/data/x.dbd"), listed);
}

TEST_F(PoolTest, AClosedHandleIsNotFoundEvenWhenMemoryIsReused) {
  TDBHandle closed = pool.Add(std::make_unique<TDBManager>());
  EXPECT_TRUE(pool.Remove(closed));
  EXPECT_FALSE(pool.Remove(closed));
  EXPECT_EQ(pool.Find(closed), nullptr);
  // A new database, perhaps at the same address, has a handle of its own.
  TDBHandle reopened = pool.Add(std::make_unique<TDBManager>());
  // Handles must not be derived from the object's address, or an old handle could lead to a new
  // database.
  EXPECT_NE(reopened, closed);
  EXPECT_EQ(pool.Find(closed), nullptr);
  EXPECT_NE(pool.Find(reopened), nullptr);
  EXPECT_EQ(pool.Find(nullptr), nullptr);
  // An invented handle must be looked up among the listed ones and not followed as a pointer.
  EXPECT_EQ(pool.Find(reinterpret_cast<TDBHandle>(uintptr_t{0xDEADBEEF})), nullptr);
}

TEST_F(PoolTest, RemoveDestroysAfterLeavingThePoolAndDetachDoesNot) {
  // Starts true, so the test also fails if the hook is never called.
  bool listedWhileClosing = true;
  EngineHooks().close = [this, &listedWhileClosing](TDBManager& database) {
    listedWhileClosing = pool.FindHandle(&database) != nullptr;
  };
  TDBHandle handle = pool.Add(std::make_unique<TDBManager>());
  EXPECT_TRUE(pool.Remove(handle));
  EXPECT_FALSE(listedWhileClosing);
  TDBHandle kept = pool.Add(std::make_unique<TDBManager>());
  std::unique_ptr<TDBManager> detached = pool.Detach(kept);
  // The hook refers to a local of this test, so it is reset before the test ends. The detached
  // database now belongs to this test and is destroyed on return.
  EngineHooks().close = nullptr;
  EXPECT_NE(detached, nullptr);
  EXPECT_EQ(pool.Find(kept), nullptr);
  EXPECT_EQ(pool.Detach(kept), nullptr);
}

TEST_F(PoolTest, CloseAllDestroysEveryDatabaseInOrder) {
  std::vector<std::string> closed;
  EngineHooks().close = [&closed](TDBManager& database) { closed.push_back(database.path); };
  for (const char* name : {"/a.dbd", "/b.dbd"}) {
    auto database = std::make_unique<TDBManager>();
    // The hook notes the database's own path, which Add is not relied on to set.
    database->path = name;
    pool.Add(name, database);
  }
  pool.CloseAll();
  pool.CloseAll();  // empty: nothing happens
  EngineHooks().close = nullptr;
  // Databases close in the order in which they were added.
  EXPECT_EQ(closed, (std::vector<std::string>{"/a.dbd", "/b.dbd"}));
  EXPECT_EQ(pool.GetCount(), 0);
}

TEST_F(PoolTest, RemembersOnePasswordPerPath) {
  EXPECT_EQ(pool.FindPassword("/data/a.dbd"), -1);
  EXPECT_EQ(pool.GetPassword("/data/a.dbd"), nullptr);
  pool.SetPassword("/data/a.dbd", "geheim");
  pool.SetPassword("/data/a.dbd", "anders");
  pool.SetPassword("/data/b.dbd", "zweites");
  pool.SetPassword("/DATA/A.DBD", "gross");
  // Paths keep the position of their first entry: the second password for a.dbd replaced the first
  // at 0, b.dbd took 1, and the upper-case path counts as another path at 2.
  EXPECT_EQ(pool.FindPassword("/data/a.dbd"), 0);
  EXPECT_EQ(pool.FindPassword("/DATA/A.DBD"), 2);
  EXPECT_EQ(*pool.GetPassword("/data/a.dbd"), "anders");
  EXPECT_EQ(*pool.GetPassword("/data/b.dbd"), "zweites");
  // Closing a database does not forget its password.
  auto database = std::make_unique<TDBManager>();
  pool.Remove(pool.Add("/data/a.dbd", database));
  EXPECT_EQ(*pool.GetPassword("/data/a.dbd"), "anders");
}

TEST(DatabasePool, IsOneInstance) { EXPECT_EQ(&DatabasePool(), &DatabasePool()); }

}  // namespace
