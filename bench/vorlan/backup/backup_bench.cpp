// A zip-mode backup of a generated 100 MB folder of mixed files, run by the
// worker as the dialog runs it, beside Info-ZIP's zip -9 of the same folder;
// the extraction beside unzip. Warm cache: each tool reads the folder once
// before it is timed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "vorlan/backup/backup.h"

// Generates a test folder, then times backup and extraction in this process against the zip and
// unzip programs run as child processes. Source builds the data on first use and everything else
// is written beside it under g_root, which main deletes at the end. BackupOnce drives the modal
// dialog through a responder and returns the seconds from the click on Start until the worker has
// finished. Both benchmarks report their own times as manual time and put the external tool's
// figures into counters.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Empty until Source has run; main relies on this to know whether there is a folder to delete.
std::string g_root;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before a tool
  // reads it.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 100 MB: text, CSV, random and already compressed data, 2,000 small files
// and a few large ones.
const std::string& Source() {
  if (!g_root.empty()) return g_root;
  char pattern[] = "/tmp/backup-bench-XXXXXX";
  g_root = mkdtemp(pattern);
  // The fixed seed gives the same contents on every run, which keeps results comparable.
  std::mt19937 random(42);
  const char* words[] = {"Lohnsteuer", "Kirchensteuer", "Solidarit\xE4tszuschlag", "Monat", "Jahr",
                         "Steuerklasse", "Freibetrag", "Brutto", "Netto", "und"};
  auto text = [&](size_t n) {
    std::string out;
    while (out.size() < n) out += std::string(words[random() % 10]) + (random() % 12 ? " " : "\r\n");
    // The loop overshoots by up to one piece; cutting back gives exactly n bytes, possibly ending
    // inside a word.
    out.resize(n);
    return out;
  };
  auto csv = [&](size_t n) {
    std::string out;
    while (out.size() < n) out += std::to_string(random() % 100000) + ";" + std::to_string(random() % 1000) + ",50;III\r\n";
    out.resize(n);
    return out;
  };
  auto noise = [&](size_t n) {
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
  };
  const std::string src = g_root + "/Daten";
  // i % 20 is odd exactly when i is, so each of the 20 folders holds 100 files of one kind: CSV in
  // the even ones, text in the odd ones.
  for (int i = 0; i < 2000; ++i)  // 2,000 small files, 20 MB
    Write(src + "/klein/" + std::to_string(i % 20) + "/f" + std::to_string(i) + (i % 2 ? ".txt" : ".csv"),
          i % 2 ? text(10000) : csv(10000));
  Write(src + "/gross/bericht.txt", text(30000000));
  Write(src + "/gross/tabelle.csv", csv(20000000));
  Write(src + "/gross/zufall.bin", noise(15000000));
  // compressBound gives the worst-case size, so compress2 has room even for noise that does not
  // shrink.
  std::string packed(compressBound(15000000), '\0');
  // Goes in as the capacity of the buffer and comes back as the compressed length, to which packed
  // is then cut.
  uLongf packedSize = packed.size();
  const std::string plain = noise(15000000);
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 1);
  packed.resize(packedSize);
  Write(src + "/gross/archiv.gz", packed);
  return g_root;
}

int RunTool(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> args;
  // posix_spawnp wants non-const pointers. They point into argv's strings, which outlive the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child alone, so relative names such as "Daten" resolve there and
  // this process stays where it is.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // Waiting for the child makes the caller's clock cover the tool's whole run. A tool ended by a
  // signal yields -1, as does a failed start.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One zip-mode backup of the folder entry through the dialog's Start.
double BackupOnce(const std::string& target) {
  // Clears the previous result before the clock starts, so each backup begins without a target.
  fs::remove_all(target);
  const std::string entry = Source() + "/Daten/";
  const char* names[] = {entry.c_str()};
  const std::string ini = Source() + "/";
  TBackupDialog dialog(nullptr, 1, names, true, ini.c_str(), nullptr, "", -1);
  dialog.Settings.BACKUPPATH = target + "/";
  dialog.Settings.COPYMODE = 0;
  double seconds = 0;
  // Called for each modal window: message boxes are answered with OK so that the run needs no
  // user, and the backup dialog itself gets the timed part below. It must be in place before
  // Execute opens the dialog.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kMessageBox) {
      EndDialog(context.window, IDOK);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(TBackupDialog::kStart, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(context.window, TBackupDialog::kStart)));
    // Keeps this thread handling messages while the worker runs. A null CurrentCopyThread also
    // counts as finished.
    PumpMessagesUntil(
        [&] {
          TCopyThread* worker = CurrentCopyThread.load();
          return !worker || worker->GetStatus() == TThread::Finished;
        },
        600000);
    seconds = Seconds(start);
    // Closes the dialog after the time is taken, which lets Execute return.
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  dialog.Execute();
  return seconds;
}

void BM_ZipBackupAgainstZip(benchmark::State& state) {
  const std::string root = Source();
  const std::string ours = root + "/ours", theirs = root + "/theirs.zip";
  RunTool({"zip", "-9", "-r", "-q", theirs, "Daten"}, root);  // warms the cache
  double total = 0, zipTotal = 0;
  for (auto _ : state) {
    const double seconds = BackupOnce(ours);
    // zip updates an archive that already exists, so the old one is removed to make it build a new
    // one, as our side does.
    fs::remove(theirs);
    const auto start = std::chrono::steady_clock::now();
    RunTool({"zip", "-9", "-r", "-q", theirs, "Daten"}, root);
    const double zipSeconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
    zipTotal += zipSeconds;
  }
  state.counters["zip_seconds"] = zipTotal / static_cast<double>(state.iterations());
  // Below 1 means faster than zip: 9 seconds against 12 gives 0.75.
  state.counters["ratio_vs_zip"] = total / zipTotal;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100000000);
}
BENCHMARK(BM_ZipBackupAgainstZip)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ExtractAgainstUnzip(benchmark::State& state) {
  const std::string root = Source();
  // Makes its own archive, so this benchmark also works when the backup one is filtered out.
  BackupOnce(root + "/ours");
  const std::string archive = root + "/ours/backup.zip";
  const auto size = static_cast<double>(fs::file_size(archive));
  TBackupDialog dialog(nullptr, 0, nullptr, false, nullptr, nullptr, "", -1);
  TCopyThread worker(&dialog);
  // Points at a local object, so it is set back to null after the loop, before the worker is
  // destroyed.
  CurrentCopyThread = &worker;
  double total = 0, unzipTotal = 0;
  for (auto _ : state) {
    // Both targets are deleted outside the timed sections, so each tool extracts into an empty
    // place.
    fs::remove_all(root + "/x1");
    fs::remove_all(root + "/x2");
    auto start = std::chrono::steady_clock::now();
    ExtractZipArchive(archive.c_str(), (root + "/x1").c_str(), true, true);
    const double seconds = Seconds(start);
    fs::create_directories(root + "/x2");
    start = std::chrono::steady_clock::now();
    RunTool({"unzip", "-q", "-o", archive, "-d", root + "/x2"}, root);
    unzipTotal += Seconds(start);
    total += seconds;
    state.SetIterationTime(seconds);
  }
  CurrentCopyThread = nullptr;
  // Measured in archive bytes, not extracted ones: an archive of 60,000,000 bytes unpacked twice
  // in 1.5 seconds in all gives 80.
  state.counters["archive_MB_per_s"] = size * static_cast<double>(state.iterations()) / total / 1e6;
  state.counters["unzip_MB_per_s"] = size * static_cast<double>(state.iterations()) / unzipTotal / 1e6;
}
BENCHMARK(BM_ExtractAgainstUnzip)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A private settings folder: the run's error file opener does nothing.
  char config[] = "/tmp/backup-bench-config-XXXXXX";
  if (!mkdtemp(config)) return 2;
  // Must come before the profile write below, so that the entry lands in the private folder.
  setenv("XDG_CONFIG_HOME", config, 1);
  WriteProfileStringA("SHELL", "OPENER", "true");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // g_root is still empty when a filter selected no benchmark that needs the data.
  if (!g_root.empty()) fs::remove_all(g_root);
  fs::remove_all(config);
  return 0;
}
