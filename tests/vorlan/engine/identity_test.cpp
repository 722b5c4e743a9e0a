// The identity index: hash values and lookups by identifier text.
#include <gtest/gtest.h>

#include "fake_environment.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/identity.h"

namespace {

// Pins the hash of identifier texts and the lookup that leads from an identifier to a record id.
// The index is a snapshot, built by InitIdentity or by the first FindIdentity, so the order in
// which a test adds records and builds the index decides what is found. An identifier that is
// empty, null or not indexed gives -1.
TEST(IdentityHash, UsesWrappingUnsigned32BitArithmetic) {
  EXPECT_EQ(IdentityKeyHash(""), 0u);
  EXPECT_EQ(IdentityKeyHash(nullptr), 0u);
  EXPECT_EQ(IdentityKeyHash("A"), 409097975u);
  // 1*M*65 + 2*M^2*66 mod 2^32, M = 6293815.
  const uint64_t m = 6293815u;
  // Cutting M^2 to 32 bits first keeps the product within 64 bits and does not change the result
  // modulo 2^32.
  const uint32_t expected = static_cast<uint32_t>(m * 65 + 2 * ((m * m) & 0xFFFFFFFFu) * 66);
  EXPECT_EQ(IdentityKeyHash("AB"), expected);
  // Characters above 127 count as negative bytes.
  EXPECT_EQ(IdentityKeyHash("\xE4"), static_cast<uint32_t>(m * static_cast<uint32_t>(-28)));
}

TEST(Identity, FindsRecordsByTheirIdentifierCaseSensitively) {
  FakeEnvironment environment;
  TDBManager db(0);
  TDBRecordData* first = db.NewRecord("a");
  TDBRecordData* second = db.NewRecord("b");
  // Has to be set before InitIdentity, since the index places a record by the text it has at that
  // time.
  second->identifier = "1E2F3A4B-0000-abcd-0000-000000000000";
  db.InitIdentity();
  ASSERT_NE(db.Identity(), nullptr);
  EXPECT_EQ(db.Identity()->Count(), 2);
  EXPECT_EQ(db.FindIdentity(first->identifier.c_str()), first->recordId);
  EXPECT_EQ(db.FindIdentity("1E2F3A4B-0000-abcd-0000-000000000000"), second->recordId);
  EXPECT_EQ(db.FindIdentity("1e2f3a4b-0000-abcd-0000-000000000000"), -1);
  EXPECT_EQ(db.FindIdentity(""), -1);
  EXPECT_EQ(db.FindIdentity(nullptr), -1);
}

TEST(Identity, IsBuiltOnFirstUseAndNotKeptUpToDate) {
  FakeEnvironment environment;
  TDBManager db;
  TDBRecordData* record = db.NewRecord("a");
  EXPECT_EQ(db.FindIdentity(record->identifier.c_str()), record->recordId);
  TDBRecordData* later = db.NewRecord("b");
  // The lookup above already built the index, so this record is missing until InitIdentity runs
  // again.
  EXPECT_EQ(db.FindIdentity(later->identifier.c_str()), -1);
  db.InitIdentity();
  EXPECT_EQ(db.FindIdentity(later->identifier.c_str()), later->recordId);
  db.ClearIdentity();
  // Clearing empties the index but keeps the object, so the next lookup does not count as a first
  // use and rebuilds nothing.
  EXPECT_NE(db.Identity(), nullptr);
  EXPECT_EQ(db.Identity()->Count(), 0);
  EXPECT_EQ(db.FindIdentity(later->identifier.c_str()), -1);
}

TEST(Identity, ItemsOfDeletedRecordsHaveTheEmptyKey) {
  FakeEnvironment environment;
  TDBManager db;
  TDBRecordData* record = db.NewRecord("a");
  // Copied because deleting the record destroys the original text.
  const std::string identifier = record->identifier;
  db.InitIdentity();
  db.DeleteRecordIfUnused(record->recordId, false);
  EXPECT_EQ(db.FindIdentity(identifier.c_str()), -1);
  // No record has id 5, so the item has nothing to take a key from and gives an empty text, not
  // null.
  TIdentityItem item{5, &db, nullptr};
  EXPECT_STREQ(item.GetKey(), "");
}

}  // namespace
