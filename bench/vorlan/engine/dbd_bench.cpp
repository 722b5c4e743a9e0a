// Loading and saving a .dbd file of 100,000 records (four number fields,
// size class 2, packed and encrypted), each beside the bare packing and
// encryption (or decryption and unpacking) of the same body bytes, which
// bound what the file format can cost; and loading the same records from a
// plain file beside saving them.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/vorlan/dormant/peer_ratio.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/srcpool/crypto/rijndael.h"

namespace {

// Times saving and loading of one prepared database in two forms, packed with encryption and
// plain, and times the bare library calls on the same body bytes. A fixture built on first use
// holds the database and the byte images, so the loads start from ready bytes and the saves write
// the shared database. Its compressed and encrypted flags choose the form that Write produces.
// They stand at 1 between benchmarks, and code that clears them must set them again. The main
// function names the load and save pairs to be compared.
constexpr char kPassword[] = "Benchmark-Passwort";
constexpr int kRecords = 100000;

// The database, its body bytes and its whole file, made once.
struct Fixture {
  // The order of the steps matters: fields come before records, records before entries, and the
  // flags and password before Write. The images are copied into vectors because the memory files
  // end with the block.
  Fixture() : database(2) {
    for (const char* name : {"Menge", "Preis", "Rabatt", "Summe"}) {
      TDBFieldInfo field;
      field.name = name;
      field.type.dataType = kDataTypeNumber;
      database.InsertField(field, -1);
    }
    for (int i = 0; i < kRecords; ++i) {
      TDBRecordData* record = database.NewRecord(("Posten " + std::to_string(i)).c_str());
      for (int f = 0; f < 4; ++f) {
        // The products stay within int: the largest is 99999 * 7919 + 3 * 104729 = 792,206,268.
        // Record 1 gets 7919 in field 0, stored as "79.99": 7919 / 100 is 79 and 10 + 7919 % 90 is
        // 99. Adding 10 keeps the decimals at two digits, from 10 to 99.
        const int value = (i * 7919 + f * 104729) % 1000000;
        record->SetValue(f, (std::to_string(value / 100) + "." + std::to_string(10 + value % 90)).c_str());
      }
      database.NewEntry(-1, record->recordId, false, -1, -1);
    }
    database.compressed = 1;
    database.encrypted = 1;
    database.password = kPassword;
    TMemFile bodyFile(2000000);
    database.WriteBody(bodyFile);
    body.assign(bodyFile.GetData(), bodyFile.GetData() + bodyFile.Length());
    TMemFile whole(2000000);
    database.Write(whole);
    file.assign(whole.GetData(), whole.GetData() + whole.Length());
    // The stored body of the file for the bare unpacking.
    std::vector<char> packedBody(body.size() + body.size() / 100 + 600);
    // Holds the room on the way in and the packed size on the way out. The room is the body plus 1
    // percent plus 600 bytes, the size at which bzip2 guarantees that the output fits; 2,000,000
    // bytes give 2,020,600.
    unsigned int packedLength = static_cast<unsigned int>(packedBody.size());
    BZ2_bzBuffToBuffCompress(packedBody.data(), &packedLength, body.data(),
                             static_cast<unsigned int>(body.size()), 9, 0, 30);
    uint8_t* blob = nullptr;
    int blobLength = 0, headerLength = 0;
    // The call allocates the blob and leaves it to the caller, who frees it with delete[] after
    // copying it.
    EncryptWithPassword(kPassword, reinterpret_cast<uint8_t*>(packedBody.data()),
                        static_cast<int>(packedLength), &blob, &blobLength, &headerLength);
    stored.assign(blob, blob + blobLength);
    delete[] blob;
    // With both flags off the same database is written once more in plain form. They go back to 1
    // below, since BM_DbdSave writes with the flags as it finds them.
    database.compressed = 0;
    database.encrypted = 0;
    TMemFile plainFile(8000000);
    database.Write(plainFile);
    plain.assign(plainFile.GetData(), plainFile.GetData() + plainFile.Length());
    database.compressed = 1;
    database.encrypted = 1;
  }
  TDBManager database;
  std::vector<char> body;
  std::vector<char> file;
  std::vector<uint8_t> stored;
  std::vector<char> plain;  // the whole file, neither packed nor encrypted
};

// The first caller builds the fixture before its timed loop starts, so the building is not
// measured. The reference is not const because the save benchmarks write through it and
// BM_PlainSave changes the flags.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_DbdSave(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    // A new memory file for each pass starts empty; making and freeing it is part of the measured
    // time.
    TMemFile out(2000000);
    if (!fixture.database.Write(out)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(out.GetData());
  }
  state.counters["bytes"] = static_cast<double>(fixture.file.size());
}
BENCHMARK(BM_DbdSave)->Unit(benchmark::kMillisecond);

void BM_PackAndEncryptBody(benchmark::State& state) {
  Fixture& fixture = Shared();
  // Allocated once outside the loop, so that a pass measures packing and encryption and not this
  // buffer.
  std::vector<char> packed(fixture.body.size() + fixture.body.size() / 100 + 600);
  for (auto _ : state) {
    // Set again in each pass, because the call replaces the room with the packed size; a kept
    // value would shrink the room for the next pass.
    unsigned int length = static_cast<unsigned int>(packed.size());
    BZ2_bzBuffToBuffCompress(packed.data(), &length, fixture.body.data(),
                             static_cast<unsigned int>(fixture.body.size()), 9, 0, 30);
    uint8_t* blob = nullptr;
    int blobLength = 0, headerLength = 0;
    EncryptWithPassword(kPassword, reinterpret_cast<uint8_t*>(packed.data()),
                        static_cast<int>(length), &blob, &blobLength, &headerLength);
    benchmark::DoNotOptimize(blob);
    delete[] blob;
  }
  // This is the size before packing, whereas BM_DbdSave reports the size of the finished file, so
  // the two counters are not meant to be equal.
  state.counters["bytes"] = static_cast<double>(fixture.body.size());
}
BENCHMARK(BM_PackAndEncryptBody)->Unit(benchmark::kMillisecond);

void BM_DbdLoad(benchmark::State& state) {
  Fixture& fixture = Shared();
  // Filled once and loaded in every pass. Nothing here rewinds it, so the loop needs Load to find
  // the start of the data itself.
  TMemFile in(static_cast<int32_t>(fixture.file.size()));
  in.Write(fixture.file.data(), static_cast<int32_t>(fixture.file.size()));
  for (auto _ : state) {
    TDBManager database(2);
    // The file is encrypted, so the password has to be in place before Load.
    database.password = kPassword;
    if (!database.Load(in)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(database.RecordIndex().Count());
    state.PauseTiming();  // emptying the database is closing, not loading
    // The destructor runs at the end of the pass, after timing has resumed; clearing here leaves
    // it an already emptied database.
    database.Clear(false, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DbdLoad)->Unit(benchmark::kMillisecond);

void BM_DecryptAndUnpackBody(benchmark::State& state) {
  Fixture& fixture = Shared();
  // Exactly the body's size is enough, since unpacking gives back the bytes that were packed.
  std::vector<char> plain(fixture.body.size());
  for (auto _ : state) {
    uint8_t* decrypted = nullptr;
    int decryptedLength = 0;
    DecryptWithPassword(kPassword, fixture.stored.data(), static_cast<int>(fixture.stored.size()),
                        &decrypted, &decryptedLength);
    // Like the packing call, this one overwrites the length, so each pass starts again from the
    // full room.
    unsigned int length = static_cast<unsigned int>(plain.size());
    BZ2_bzBuffToBuffDecompress(plain.data(), &length, reinterpret_cast<char*>(decrypted),
                               static_cast<unsigned int>(decryptedLength), 0, 0);
    benchmark::DoNotOptimize(plain.data());
    delete[] decrypted;
  }
}
BENCHMARK(BM_DecryptAndUnpackBody)->Unit(benchmark::kMillisecond);

}  // namespace

// Switches the shared database to plain form outside the timed loop and restores it afterwards, so
// that BM_DbdSave gets its packed form in whatever order the two run.
void BM_PlainSave(benchmark::State& state) {
  Fixture& fixture = Shared();
  fixture.database.compressed = 0;
  fixture.database.encrypted = 0;
  for (auto _ : state) {
    TMemFile out(8000000);
    if (!fixture.database.Write(out)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(out.GetData());
  }
  fixture.database.compressed = 1;
  fixture.database.encrypted = 1;
}
BENCHMARK(BM_PlainSave)->Unit(benchmark::kMillisecond);

void BM_PlainLoad(benchmark::State& state) {
  Fixture& fixture = Shared();
  TMemFile in(static_cast<int32_t>(fixture.plain.size()));
  in.Write(fixture.plain.data(), static_cast<int32_t>(fixture.plain.size()));
  for (auto _ : state) {
    TDBManager database(2);
    if (!database.Load(in)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(database.RecordIndex().Count());
    state.PauseTiming();
    database.Clear(false, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The pairs name the benchmarks as strings, so renaming a function above means changing its name
  // here too.
  return peer_ratio::MainWithPairs(argc, argv,
                                   {{"BM_PlainLoad", "BM_PlainSave", false, "- (the file-level target: interface_bench)"},
                                    {"BM_DbdLoad", "BM_DbdSave", false, "-"}});
}
