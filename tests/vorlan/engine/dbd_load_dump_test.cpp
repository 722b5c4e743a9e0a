// Every golden file, loaded from memory and opened from disk, gives the
// same database as recorded in tests/data/engine/dbd/dumps: header,
// fields, categories, records with their times and identifiers, entries,
// the main view's order and the bytes written back. Setting
// VORLAN_WRITE_DUMPS to a folder writes the dumps there instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/memory_file.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/views.h"

namespace {

// Set on the database before either load, for every golden file, encrypted or not, so no load has
// to ask for a password.
const char kPassword[] = "geheim123";

// Numbers go out without padding and the stored weekday stands in brackets, so a Tuesday in March
// prints as "2024-3-5 (2) 9:7:0.0". A weekday that does not fit its date stays visible this way.
void PutTime(std::ostream& out, const SYSTEMTIME& t) {
  out << t.wYear << '-' << t.wMonth << '-' << t.wDay << " (" << t.wDayOfWeek << ") " << t.wHour
      << ':' << t.wMinute << ':' << t.wSecond << '.' << t.wMilliseconds;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 1469598103934665603ULL;
  // The byte is mixed in before the multiplication, so the order of the bytes counts too. The
  // product wraps modulo 2^64, which is well defined for an unsigned type.
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ULL;
  return hash;
}

// Turns the whole state into text, one line per item, so that two databases can be compared as
// strings and a difference shows which item it is in. Any change to the wording here makes every
// recorded dump differ.
std::string Dump(TDBManager& db) {
  std::ostringstream out;
  // The braces widen the small flag types to int, so they print as numbers and not as characters.
  out << "version " << db.version << " compressed " << int{db.compressed} << " encrypted "
      << int{db.encrypted} << " header " << db.headerWord << " plain " << db.plainSize
      << " stored " << db.storedSize << '\n';
  out << "identifier " << db.identifier << " cursor " << db.cursor << " counters "
      << db.nextCategoryId << ' ' << db.nextRecordId << ' ' << db.nextEntryId << '\n';
  out << "layout '" << db.defaultPrintLayout << "' filter '" << db.defaultFilter << "' filters "
      << db.filters.size() << '\n';
  for (int i = 0; i < db.GetFieldCount(); ++i) {
    const TDBFieldInfo* f = db.GetField(i);
    out << "field " << i << " '" << f->name << "' '" << f->caption << "' type "
        << f->type.dataType << " decimals " << f->type.decimals << " position "
        << f->valuePosition << " initial '" << f->type.initialValue << "' block "
        << f->type.blockVersion << '\n';
  }
  // The index lists its items bucket by bucket, not by id, and the dump keeps that order on
  // purpose: a changed order of listing shows up as a difference.
  for (const TDBCategoryInfo* c : db.CategoryIndex().GetAll()) {
    out << "category " << c->categoryId << " parent " << c->parentCategoryId << " reserved "
        << c->reserved << " expanded " << int{c->expanded} << " '" << c->displayText << "' '"
        << c->name << "'\n";
  }
  for (const TDBRecordData* r : db.RecordIndex().GetAll()) {
    out << "record " << r->recordId << " '" << r->title << "' values";
    // Quotes keep empty values countable: three values with an empty middle one print as 'a' ''
    // 'c'.
    for (const std::string& value : r->values) out << " '" << value << "'";
    out << " modified ";
    PutTime(out, r->modifiedTime);
    out << " created ";
    PutTime(out, r->createdTime);
    out << " changed " << int{r->changed} << " identifier " << r->identifier << " length "
        << r->storedLength << " form " << int{r->recordVersion} << " reserved " << r->reserved
        << '\n';
  }
  for (const TDBCategoryData* e : db.EntryIndex().GetAll()) {
    out << "entry " << e->entryId << " category " << e->categoryId << " record " << e->recordId
        << " isCategory " << int{e->isCategory} << " slot " << e->childPosition << " user "
        << e->userValues[0] << ' ' << e->userValues[1] << ' ' << e->userValues[2] << '\n';
  }
  std::vector<TDBCategoryData*> shown;
  db.CollectEntries(&db.GetView(0)->root, shown, 3, true, false, nullptr, false);
  out << "main view";
  for (const TDBCategoryData* e : shown) out << ' ' << e->entryId;
  out << '\n';
  MemoryFile written;
  // A failed write is reported but does not stop the dump, so the rest of the text can still be
  // compared.
  EXPECT_TRUE(db.Write(written));
  const std::vector<uint8_t> bytes = written.Bytes();
  // The size is printed before the stream switches to hexadecimal. The switch lasts, so a number
  // added after it would come out in hexadecimal too.
  out << "written " << bytes.size() << " bytes, fnv1a " << std::hex << Fnv1a(bytes) << '\n';
  return out.str();
}

// Each name serves twice: as the file to load and, with ".txt" added, as its recorded dump. A new
// entry needs both.
const char* const kGoldenFiles[] = {"v1.dbd",         "v3.dbd",         "v4.dbd",
                                    "v5.dbd",         "v6.dbd",         "v10.dbd",
                                    "v10_packed.dbd", "v13.dbd",        "v14_plain.dbd",
                                    "v14_packed.dbd", "v14_encrypted.dbd", "v14_both.dbd"};

TEST(DbdLoadDump, GoldenFilesLoadAsRecorded) {
  const char* writeTo = std::getenv("VORLAN_WRITE_DUMPS");
  const std::string folder = vorlan_test::MakeTempDir("dump");
  for (const char* name : kGoldenFiles) {
    SCOPED_TRACE(name);
    const std::string path = vorlan_test::DataPath(std::string("engine/dbd/") + name);
    const std::string bytes = vorlan_test::ReadFile(path);

    std::string fromMemory;
    {
      // Declared before the database, so it is destroyed after it. The block ends both before the
      // second load, which starts with an environment of its own.
      FakeEnvironment environment;
      TDBManager database;
      database.password = kPassword;
      MemoryFile file(std::vector<uint8_t>(bytes.begin(), bytes.end()));
      ASSERT_TRUE(database.Load(file));
      fromMemory = Dump(database);
    }
    std::string fromDisk;
    {
      const std::string copy = folder + "/" + name;
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
      // copy before it is opened below.
      std::ofstream(copy, std::ios::binary) << bytes;
      FakeEnvironment environment;
      TDBManager database;
      database.password = kPassword;
      ASSERT_TRUE(database.Open(copy.c_str(), false, true, false));
      fromDisk = Dump(database);
      std::remove(copy.c_str());
    }
    EXPECT_EQ(fromDisk, fromMemory);

    const std::string dumpName = std::string(name) + ".txt";
    if (writeTo != nullptr) {
      std::ofstream(std::string(writeTo) + "/" + dumpName, std::ios::binary) << fromMemory;
      // In writing mode the recorded dump is not read at all, so it may be missing or outdated.
      // Memory and disk have still been compared above.
      continue;
    }
    EXPECT_EQ(fromMemory, vorlan_test::ReadFile(vorlan_test::DataPath("engine/dbd/dumps/" + dumpName)));
  }
}

}  // namespace
