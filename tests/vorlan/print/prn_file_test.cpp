// .prn files: the golden two-layout file, all-or-nothing import, foreign
// print types, and an export that leaves the old file whole on any failure.
#include "vorlan/print/prn_file.h"

#include <gtest/gtest.h>

#include "tests/support/faulty_filesystem.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/print/layout_golden.h"

namespace {

using namespace layout_golden;
using vorlan_test::Bytes;
using vorlan_test::BytesOf;
using vorlan_test::FileOf;
using vorlan_test::Hex;

// A whole file as hex text: four magic bytes, the layout count 2 as a little-endian 32-bit number,
// then both layouts back to back. The first layout therefore starts at byte 8, an offset the
// damaged copies below rely on.
const std::string kTwoLayouts =
    "3A 8A 67 00 02 00 00 00 " + DefaultLayout("Erste") + DefaultLayout("Zweite");

// Builds from an iterator range, so the zero bytes in the golden data survive; a conversion
// through a C string would stop at the first one.
std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One local layout is renamed between two appends, so the golden comparison holds only while the
// list keeps the first entry apart from the later change. Fields other than the name keep their
// defaults, as DefaultLayout's bytes expect.
TPrintLayoutList TwoLayouts() {
  TPrintLayoutList list;
  TPrintData layout;
  layout.Name = "Erste";
  list.Append(layout);
  layout.Name = "Zweite";
  list.Append(layout);
  return list;
}

// Reader and writer are each compared with the same fixed bytes. A plain round trip would miss a
// mistake that both make in the same way.
TEST(PrnFile, ReadsAndWritesTheGoldenFile) {
  std::vector<TPrintData> layouts;
  EXPECT_EQ(ReadPrintLayoutFile(*FileOf(Hex(kTwoLayouts)), 2, layouts), TPrintLayoutFileResult::Ok);
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[0].Name, "Erste");
  EXPECT_EQ(layouts[1].Name, "Zweite");

  TPrintLayoutList list = TwoLayouts();
  TMemFile file(4096);
  WritePrintLayoutFile(file, list);
  EXPECT_EQ(BytesOf(file), Hex(kTwoLayouts));
}

// Each read takes all layouts or none: the vector keeps what it held.
TEST(PrnFile, DamagedOrForeignFilesTakeNothingOver) {
  const Bytes golden = Hex(kTwoLayouts);
  Bytes foreign = golden;
  // Index 16: 8 bytes of file header, then 8 bytes into the first layout. The rest stays golden,
  // so the refusal can come only from this byte.
  foreign[8 + 8] = 4;  // the first layout's print type
  Bytes bigCount = golden;
  // Bytes 4 to 7 become FF FF FF 7F, which is 2147483647 in little-endian order. The data still
  // holds two layouts, so the reader must give up when the bytes run out.
  bigCount[4] = bigCount[5] = bigCount[6] = 0xFF;
  bigCount[7] = 0x7F;
  Bytes negativeCount = golden;
  negativeCount[4] = negativeCount[5] = negativeCount[6] = negativeCount[7] = 0xFF;
  struct Case {
    const char* what;
    Bytes bytes;
    TPrintLayoutFileResult result;
  } cases[] = {
      {"empty", {}, TPrintLayoutFileResult::WrongTypeOrDamaged},
      {"wrong magic", Hex("3A 8A 67 01 00 00 00 00"), TPrintLayoutFileResult::WrongTypeOrDamaged},
      {"no count", Hex("3A 8A 67 00"), TPrintLayoutFileResult::WrongTypeOrDamaged},
      {"cut in the second layout", Bytes(golden.begin(), golden.end() - 100),
       TPrintLayoutFileResult::WrongTypeOrDamaged},
      {"count 2^31 - 1", bigCount, TPrintLayoutFileResult::WrongTypeOrDamaged},
      {"count -1", negativeCount, TPrintLayoutFileResult::WrongTypeOrDamaged},
      {"foreign print type", foreign, TPrintLayoutFileResult::ForeignPrintType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with one entry so that both kinds of slip show: a reader that clears the vector
    // leaves 0, and one that appends the intact first layout of the cut file leaves 2.
    std::vector<TPrintData> layouts(1);
    EXPECT_EQ(ReadPrintLayoutFile(*FileOf(c.bytes), 2, layouts), c.result);
    EXPECT_EQ(layouts.size(), 1u);
  }
  // Tries each proper prefix, from the empty file (n = 0) to one byte short. The full length is
  // left out because it reads as Ok.
  for (size_t n = 0; n < golden.size(); ++n) {
    std::vector<TPrintData> layouts;
    ASSERT_EQ(ReadPrintLayoutFile(*FileOf(Bytes(golden.begin(), golden.begin() + n)), 2, layouts),
              TPrintLayoutFileResult::WrongTypeOrDamaged)
        << n;
    ASSERT_TRUE(layouts.empty());
  }
  // A count of zero is a valid file and gives Ok with no layouts, unlike the four-byte case above,
  // where the count itself is absent.
  std::vector<TPrintData> none;
  EXPECT_EQ(ReadPrintLayoutFile(*FileOf(Hex("3A 8A 67 00 00 00 00 00")), 2, none),
            TPrintLayoutFileResult::Ok);
  EXPECT_TRUE(none.empty());
  // The second argument picks the language: true gives the German text, false the English one.
  EXPECT_STREQ(PrintLayoutFileMessage(TPrintLayoutFileResult::WrongTypeOrDamaged, true),
               "Falscher Dateityp oder Datei defekt!");
  EXPECT_STREQ(PrintLayoutFileMessage(TPrintLayoutFileResult::ForeignPrintType, false),
               "This type of configuration cannot be inserted here!");
  EXPECT_STREQ(PrintLayoutFileMessage(TPrintLayoutFileResult::WriteFailed, true),
               "Fehler beim Schreiben!");
}

TEST(PrnFile, ExportAndImportThroughPaths) {
  const std::string dir = vorlan_test::MakeTempDir();
  TPrintLayoutList list = TwoLayouts();
  EXPECT_EQ(ExportPrintLayoutFile(dir + "/layouts.prn", list), TPrintLayoutFileResult::Ok);
  EXPECT_EQ(vorlan_test::ReadFile(dir + "/layouts.prn"), AsString(Hex(kTwoLayouts)));
  std::vector<TPrintData> layouts;
  EXPECT_EQ(ImportPrintLayoutFile(dir + "/layouts.prn", 2, layouts), TPrintLayoutFileResult::Ok);
  EXPECT_EQ(layouts.size(), 2u);
  // A file that does not exist gives the same result as a damaged one, so callers cannot tell the
  // two apart.
  EXPECT_EQ(ImportPrintLayoutFile(dir + "/missing.prn", 2, layouts),
            TPrintLayoutFileResult::WrongTypeOrDamaged);

  // A file cut short, read through the operating system's file.
  const Bytes golden = Hex(kTwoLayouts);
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/cut.prn", AsString(Bytes(golden.begin(), golden.end() - 1))));
  std::vector<TPrintData> none;
  EXPECT_EQ(ImportPrintLayoutFile(dir + "/cut.prn", 2, none), TPrintLayoutFileResult::WrongTypeOrDamaged);
  EXPECT_TRUE(none.empty());

  // A path through a file cannot be written.
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/plain", "x"));
  EXPECT_EQ(ExportPrintLayoutFile(dir + "/plain/layouts.prn", list),
            TPrintLayoutFileResult::WriteFailed);
}

// Each call of the export failed in turn, and every call stopped from the
// k-th on: the target holds the old or the new file, no temporary stays.
TEST(PrnFile, ExportFaultsKeepTheOldFileWhole) {
  const std::string dir = vorlan_test::MakeTempDir();
  const std::string path = dir + "/layouts.prn";
  const std::string old = "old layouts";
  const std::string fresh = AsString(Hex(kTwoLayouts));
  TPrintLayoutList list = TwoLayouts();
  int calls = 0;
  {
    ASSERT_TRUE(vorlan_test::WriteFile(path, old));
    // With no fault set, this run only counts the calls a successful export makes. That count is
    // the upper bound for k below, so the loops follow the export when its number of steps
    // changes.
    vorlan_test::TFaultyFileSystem counting;
    ASSERT_EQ(ExportPrintLayoutFile(path, list), TPrintLayoutFileResult::Ok);
    calls = counting.Count();
  }
  // Guards against an empty test: with a count of 0 the inner loop would not run and nothing would
  // be checked.
  ASSERT_GT(calls, 3);
  // The single failures run first. A stopped run may leave a temporary behind, which would upset
  // the folder listing if it came before them.
  for (int crash = 0; crash < 2; ++crash) {
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE((crash ? "crash from call " : "fail call ") + std::to_string(k));
      // Puts the old content back for each k, since an earlier run may already have replaced it.
      ASSERT_TRUE(vorlan_test::WriteFile(path, old));
      TPrintLayoutFileResult result;
      {
        vorlan_test::TFaultyFileSystem faulty;
        if (crash) {
          faulty.CrashFromCall(k);
        } else {
          faulty.FailCall(k);
        }
        result = ExportPrintLayoutFile(path, list);
      }
      // Read after the inner block has ended, so the faulty file system is gone and the check sees
      // what is really on disk.
      const std::string now = vorlan_test::ReadFile(path);
      EXPECT_TRUE(now == old || now == fresh);
      // Ok promises the new content. The reverse is not demanded: a failure reported late may find
      // the new file already in place.
      if (result == TPrintLayoutFileResult::Ok) {
        EXPECT_EQ(now, fresh);
      }
      // Checked for single failures only: once all calls from k on are stopped, the export cannot
      // remove its temporary either.
      if (!crash) {
        EXPECT_EQ(vorlan_test::ListFolder(dir), std::vector<std::string>{"layouts.prn"});
      }
    }
  }
}

}  // namespace
