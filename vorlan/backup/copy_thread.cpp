// TCopyThread: one backup run on its own thread. It reads the dialog's
// settings and list, copies each source file into the target folder or adds
// it to zip volumes, and reports into the dialog. Every call on the
// dialog's windows (texts, enabling, boxes, the folder picker) runs on the
// dialog's thread while the worker waits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/backup/backup.h"
#include "vorlan/backup/strings.h"

// Turns the entries of the dialog's list into a flat list of files, then works through it one file
// at a time, by copy or by zip. Run holds the counters, the log and the open archive as locals.
// CopyReplacing handles the bytes of one copied file and reports an outcome that Run turns into
// log lines, questions or a stop. The dialog's Abort flag is the shared stop signal: the loop, the
// block copy and the zip step look at it. ShowArchiveProgress finds the running worker through
// CurrentCopyThread and uses the two template texts Run prepared.
std::atomic<TCopyThread*> CurrentCopyThread{nullptr};

namespace {

std::atomic<int> g_volume_file_limit{65000};
std::atomic<bool> g_free_bytes_injected{false};
// Used by FreeBytes while g_free_bytes_injected is set. The setter stores this value before the
// flag, so a worker that sees the flag newly raised also sees the value.
long double g_free_bytes = -1;
std::string g_error_file;

// CopyReplacing looks at the abort flag once per block, so this is also the most it still writes
// after a cancel.
constexpr size_t kBlockSize = 16384;
// Largest volume size in bytes, used when MAXZIPSIZE gives no smaller usable limit.
constexpr int64_t kVolumeCap = 2000000000;

struct BackupSourceItem {
  std::string entry;  // the folder entry the file was found in; empty for a file entry
  std::string path;
};

// Lives on Run's stack during one Scan call; items points to Run's own list, so nothing here is
// owned.
struct ScanContext {
  int mode;
  std::vector<BackupSourceItem>* items;
  std::string entry;
};

// Folders are dropped here, so the item list holds plain files. The answer is 1 whether or not the
// name was taken.
int32_t CollectScannedFile(void* context, const char* fullName) {
  ScanContext* scan = static_cast<ScanContext*>(context);
  if (scan->mode == 1 && fullName && !IsDirectory(fullName))
    scan->items->push_back({scan->entry, fullName});
  return 1;
}

// Takes over a text allocated with new[] and sets the caller's pointer to null, so a later
// delete[] on the same pointer does nothing. A null text gives an empty string.
std::string TakeText(char*& text) {
  std::string result = text ? text : "";
  delete[] text;
  text = nullptr;
  return result;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string TwoDigits(long value) {
  char buffer[8];
  snprintf(buffer, sizeof buffer, "%02ld", value);
  return buffer;
}

// DOS date and time keys and the size of a file; false when it cannot be
// opened.
bool DateKeys(const std::string& path, long& date, long& time, int64_t& size) {
  // The file is opened with read and write sharing, so one that another program is writing can
  // still be asked for its time.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written, local;
  WORD dosDate = 0, dosTime = 0;
  LARGE_INTEGER length{};
  const bool ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
                  FileTimeToDosDateTime(&local, &dosDate, &dosTime) && GetFileSizeEx(file, &length);
  CloseHandle(file);
  if (!ok) return false;
  // Year since 1980, month and day become one number that sorts by date: 15 March 2024 gives 44 *
  // 10000 + 3 * 100 + 15 = 440315.
  date = ((dosDate >> 9) & 0x7F) * 10000L + ((dosDate >> 5) & 0x0F) * 100L + (dosDate & 0x1F);
  // DOS stores seconds in steps of two, so 10:20:30 gives 36000 + 1200 + 15 = 37215. That is a
  // sort key and not a count of seconds; it compares correctly because both files go through the
  // same formula.
  time = ((dosTime >> 11) & 0x1F) * 3600L + ((dosTime >> 5) & 0x3F) * 60L + (dosTime & 0x1F);
  size = length.QuadPart;
  return true;
}

long double FreeBytes(const std::string& folder) {
  if (g_free_bytes_injected.load()) return g_free_bytes;
  return GetDiskFreeBytes(folder.c_str());
}

// kDiffers and kCompareFailed can come up only when a compare was asked for. With any outcome but
// kCopied the file has not been counted, and Run decides whether to log, ask or stop.
enum class CopyOutcome { kCopied, kSourceUnreadable, kWriteFailed, kAborted, kDiffers, kCompareFailed };

// Copies source over target by replacement: a temporary file beside the
// target takes the bytes (the abort flag is read per block), is compared
// with the source when asked, and only then renamed over the target.
CopyOutcome CopyReplacing(const std::string& source, const std::string& target, bool compare,
                          const std::atomic<int>& abort) {
  const int input = ::open(NativeFileName(source.c_str()).c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) return CopyOutcome::kSourceUnreadable;
  TReplacingFile output;
  if (!output.Begin(target)) {
    ::close(input);
    return CopyOutcome::kWriteFailed;
  }
  std::vector<char> buffer(kBlockSize);
  CopyOutcome outcome = CopyOutcome::kCopied;
  for (;;) {
    // Tested before the read, so a cancel that is already set copies nothing and the temporary
    // file is dropped below.
    if (abort.load() != 0) {
      outcome = CopyOutcome::kAborted;
      break;
    }
    const ssize_t n = ::read(input, buffer.data(), buffer.size());
    if (n < 0) {
      outcome = CopyOutcome::kSourceUnreadable;
      break;
    }
    // An empty source ends here in the first round and is still committed as an empty target.
    if (n == 0) break;
    if (!output.Write(buffer.data(), static_cast<size_t>(n))) {
      outcome = CopyOutcome::kWriteFailed;
      break;
    }
  }
  ::close(input);
  if (outcome == CopyOutcome::kCopied && compare) {
    // The bytes are synced before the compare, so an error that shows up late is reported as
    // kWriteFailed and not as a difference.
    if (FileSystem().Sync(output.Descriptor()) == false) {
      outcome = CopyOutcome::kWriteFailed;
    } else {
      int equal = 0;
      // The return value says whether the compare could be done, equal says how it came out; the
      // two lead to different messages in Run.
      if (!CompareFiles(source.c_str(), output.TemporaryPath().c_str(), &equal))
        outcome = CopyOutcome::kCompareFailed;
      else if (!equal)
        outcome = CopyOutcome::kDiffers;
    }
  }
  if (outcome != CopyOutcome::kCopied) {
    output.Abandon();
    return outcome;
  }
  if (!output.Commit()) return CopyOutcome::kWriteFailed;
  const std::string native = NativeFileName(target.c_str());
  struct stat info;
  // Adds read and write permission for the owner and keeps the other bits. The file is already in
  // place, so a failure here does not change the outcome.
  if (::stat(native.c_str(), &info) == 0) ::chmod(native.c_str(), info.st_mode | S_IRUSR | S_IWUSR);
  return CopyOutcome::kCopied;
}

}  // namespace

// Zero or a negative limit restores 65000. Run reads the value before each file it adds, so a
// change also affects a run in progress.
void SetZipVolumeFileLimit(int limit) { g_volume_file_limit = limit > 0 ? limit : 65000; }

void SetBackupErrorFileForTests(const std::string& path) { g_error_file = path; }

// The value -2 switches back to the real disk query; any other value, negative ones included, is
// handed out by FreeBytes as it is.
void SetBackupFreeBytesForTests(long double bytes) {
  g_free_bytes = bytes;
  g_free_bytes_injected = bytes != -2;
}

// Run uses the dialog without a null check, so it must be valid until Run has returned.
TCopyThread::TCopyThread(TBackupDialog* dialog) : Dialog(dialog) {}

TCopyThread::~TCopyThread() = default;

// Returns false when there is no current worker or the run is aborted; ExtractCurrentEntry takes
// that as a cancel. The surrounding text comes from TemplateBefore and TemplateAfter, which Run
// sets before each zip step.
bool ShowArchiveProgress(const char*, uint64_t total, uint64_t count) {
  TCopyThread* worker = CurrentCopyThread.load();
  if (!worker || !worker->Dialog || worker->Dialog->Abort.load() != 0) return false;
  // The product is formed in 128 bits because count * 100 can exceed 64 bits. A total of 0 or a
  // count that has reached the total gives 100; 50 of 200 gives 25.
  const unsigned __int128 share =
      total == 0 || count >= total ? 100 : static_cast<unsigned __int128>(count) * 100 / total;
  const std::string text = worker->TemplateBefore + "%, Datei: " +
                           std::to_string(static_cast<unsigned long long>(share)) + "%" +
                           worker->TemplateAfter;
  TBackupDialog* dialog = worker->Dialog;
  // text is captured by reference, which holds only because the call does not return before the
  // lambda has run.
  dialog->RunOnDialogThread(
      [dialog, &text] { SetDlgItemTextA(dialog->HWindow, TBackupDialog::kProgress, text.c_str()); });
  return true;
}

// Returns 1 at both of its exits, so the result tells nothing about errors or a cancel; those are
// reported through the boxes and the error file.
int TCopyThread::Run() {
  TBackupDialog& dialog = *Dialog;
  TBackupOptions& settings = dialog.Settings;
  const HWND window = dialog.HWindow;
  auto onDialog = [&dialog](const std::function<void()>& fn) { dialog.RunOnDialogThread(fn); };
  auto box = [&](const std::string& text, const char* caption, UINT type) {
    int answer = 0;
    onDialog([&] { answer = MessageBoxA(window, text.c_str(), caption, type); });
    return answer;
  };
  auto setProgress = [&](const std::string& text) {
    onDialog([&] { SetDlgItemTextA(window, TBackupDialog::kProgress, text.c_str()); });
  };
  // While a run is on, Cancel is the one control enabled among those touched here; when idle it is
  // the reverse. EnableCopyOptions comes after the loop, since the loop switches the other
  // controls on without regard to the options.
  auto enableChildren = [&](bool idle) {
    onDialog([&] {
      for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        if (id == TBackupDialog::kSummary || id == TBackupDialog::kProgress) continue;
        EnableWindow(child, (id == IDCANCEL) ? !idle : idle);
      }
      if (idle) dialog.EnableCopyOptions();
    });
  };

  // 1-4: the list entries this run processes.
  bool silent = false;
  bool powerOff = false;
  std::vector<std::string> entries;
  onDialog([&] {
    silent = IsDlgButtonChecked(window, TBackupDialog::kSilent) == BST_CHECKED;
    powerOff = IsDlgButtonChecked(window, TBackupDialog::kPowerOff) == BST_CHECKED;
    HWND list = GetDlgItem(window, TBackupDialog::kEntryList);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETSEL gives 0 for an unselected line and a negative value on error; both are left out.
      if (settings.ONLYSELFILES && SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
      const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      // LB_GETTEXT writes a terminating zero, hence the extra byte. The resize below cuts the
      // string back to the text itself.
      std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      text.resize(strlen(text.c_str()));
      entries.push_back(text);
    }
  });
  // Nothing has been disabled and Running is still unset at this point, so an empty selection can
  // leave without any clean-up.
  if (entries.empty()) return 1;
  // The elapsed time is an unsigned difference, so it stays right even if the tick counter wraps
  // once during the run.
  const DWORD start = GetTickCount();
  std::string log;
  long copied = 0, skipped = 0, errors = 0;
  // Kept apart from errors because some failures are logged without being counted, and a full disk
  // adds no line at all. This flag decides whether the error file is written.
  bool anyError = false;
  dialog.Running = 1;
  // Clears a cancel left over from before, which would otherwise end the loop before its first
  // file.
  dialog.Abort = 0;
  enableChildren(false);

  // 5-7: expansion into single files.
  std::vector<BackupSourceItem> items;
  // Folder entries with names the scan could not give (too long): those
  // files are not backed up, and the run says so.
  std::vector<std::pair<std::string, int32_t>> unnamed;
  TUSStrings ignore(settings.IGNOREFILTER.c_str(), ';', -1, true, false);
  for (const std::string& entry : entries) {
    // The empty test must come first, because entry.back() below needs at least one character.
    // Entries that are not found are passed over without a log line.
    if (entry.empty() || !FileExists(entry.c_str())) continue;
    if (IsSeparator(entry.back()) || IsDirectory(entry.c_str())) {
      TDirectoryScanner scanner(false, true, 100, true, false);
      scanner.AddMask("*.*");
      ScanContext context{1, &items, entry};
      scanner.Scan(entry.c_str(), false, &context, CollectScannedFile,
                   ignore.GetCount() ? &ignore : nullptr);
      if (scanner.GetSkippedCount() > 0) unnamed.emplace_back(entry, scanner.GetSkippedCount());
    } else {
      // The empty entry marks a file listed by itself; it goes straight into the target folder
      // without a relative path.
      items.push_back({"", entry});
    }
  }

  // Zip state of the run.
  TZipArchive* archive = nullptr;
  std::string volume;
  int volumeFiles = 0;
  int volumeIndex = 0;
  int64_t limit = kVolumeCap;
  // MAXZIPSIZE counts millions of bytes: 700 gives 700000000. Zero, negative values and 2000 or
  // more leave the cap in force.
  if (settings.MAXZIPSIZE > 0 && settings.MAXZIPSIZE < 2000) limit = static_cast<int64_t>(settings.MAXZIPSIZE) * 1000000;

  // Lines collect in one log for the whole run, so the error question shows the earlier ones too.
  // With count false the line is logged but the number of errors in the progress text stays the
  // same.
  auto addError = [&](const std::string& line, bool count) {
    log += line;
    anyError = true;
    if (count) ++errors;
  };
  for (const auto& [entry, count] : unnamed) {
    addError("\r\nNicht gesichert: " + std::to_string(count) + " Name(n) unter '" + entry +
                 "' sind zu lang, um sie zu lesen.",
             true);
  }
  // Called only from within the item loop, so the division never meets an empty list. The third of
  // 8 files gives 300 / 8 = 37 percent.
  auto progressHead = [&](size_t index, const std::string& source, const std::string& target) {
    return BackupString(3003) + "\r\n" + source + "\r\n" + BackupString(3004) + "\r\n" + target + "\r\n" +
           "Fortschritt: " + std::to_string((index + 1) * 100 / items.size());
  };
  auto progressTail = [&] {
    // The hours wrap at 24: 90061 seconds are 25 h 1 min 1 s and appear as 01:01:01.
    const DWORD seconds = (GetTickCount() - start) / 1000;
    return ", Kopiert: " + std::to_string(copied) + ", Übersprungen: " + std::to_string(skipped) +
           ", Fehler: " + std::to_string(errors) + ", Dauer: " + TwoDigits((seconds / 3600) % 24) + ":" +
           TwoDigits((seconds / 60) % 60) + ":" + TwoDigits(seconds % 60);
  };

  bool stop = false;
  // A continue in the body skips the count of copied files, the closing progress text and the
  // check of the abort key.
  for (size_t index = 0; index < items.size() && !stop && dialog.Abort.load() == 0; ++index) {
    const BackupSourceItem& item = items[index];
    bool itemError = false;
    std::string name;
    GetFileNamePart(item.path, name);

    // 9: the target path. Drive-letter paths name nothing here.
    std::string target;
    // File names are appended directly, so BACKUPPATH must end with a separator. It is read anew
    // for each item, which lets a folder chosen in the middle of a run take effect.
    const std::string& base = settings.BACKUPPATH;
    if (item.entry.empty()) {
      target = base + name;
    } else {
      std::string folder;
      if (!GetFolderPart(item.path, folder)) continue;
      // The entry's own folder name starts the relative folder.
      size_t cut = std::string::npos;
      // Searches backwards from the last but one character, so a trailing separator is not found.
      // For the entry "/home/a/docs/" the cut is at 7, and a file in "/home/a/docs/x/" gets the
      // relative folder "docs/x".
      if (item.entry.size() >= 2)
        for (size_t i = item.entry.size() - 1; i-- > 0;)
          if (IsSeparator(item.entry[i])) {
            cut = i;
            break;
          }
      // With no earlier separator, as in "docs/", the entry text itself is cut off and just the
      // subfolders remain. The min keeps substr from throwing when the folder is shorter than the
      // cut.
      std::string relative = cut == std::string::npos
                                 ? (folder.size() > item.entry.size() ? folder.substr(item.entry.size()) : "")
                                 : folder.substr(std::min(folder.size(), cut + 1));
      while (!relative.empty() && IsSeparator(relative.front())) relative.erase(0, 1);
      while (!relative.empty() && IsSeparator(relative.back())) relative.pop_back();
      target = relative.empty() ? base + name : base + relative + "/" + name;
    }

    setProgress(progressHead(index, item.path, target) + "%" + progressTail());
    // A failure is not looked at here; CreateDirectoryTreeEx repeats the step further down and
    // supplies the error text.
    if (settings.COPYMODE) CreateDirectoryTree(target.c_str());
    if (IsDirectory(item.path.c_str()) || IsDirectory(target.c_str())) continue;

    if (!settings.COPYMODE) {
      // 13: the zip step.
      HANDLE probe = nullptr;
      char* error = nullptr;
      // Opening the source first gives a system error text before the archive is touched, and the
      // length that the volume check needs.
      if (!OpenFileHandleEx(item.path.c_str(), true, false, &error, &probe)) {
        addError("\r\nFehler beim Lesen der Quelldatei '" + item.path + "':" + TakeText(error), true);
        itemError = true;
      } else {
        delete[] error;
        LARGE_INTEGER length{};
        if (probe) {
          GetFileSizeEx(probe, &length);
          CloseHandle(probe);
        }
        const int64_t present = ZipArchiveSize(archive);
        // The unpacked length is used, so the estimate is on the careful side. With a limit of
        // 700000000, 650000000 present and a file of 60000000, a new volume starts. A negative
        // present switches the size test off. A file larger than the limit still goes into a fresh
        // volume, because no archive is open then.
        if (archive && (volumeFiles >= g_volume_file_limit.load() ||
                        (present >= 0 && limit < present + length.QuadPart))) {
          volumeFiles = 0;
          ++volumeIndex;
          if (!CloseZip(archive)) addError("\r\nFehler beim Schliessen der ZIP-Datei!", true);
          archive = nullptr;
        }
        if (volumeFiles == 0) {
          volume = base + settings.ZIPFILENAME;
          if (volumeIndex > 0) {
            std::string stem;
            if (!GetPathWithoutExt(volume, stem)) stem = volume;
            // The first volume keeps its configured name. The second has volumeIndex 1 and gets a
            // 2 after the stem, so "backup.zip" is followed by "backup2.zip".
            volume = stem + std::to_string(volumeIndex + 1) + ".zip";
          }
        }
        // Must be set before ZipFiles, since the progress lambda and ShowArchiveProgress build
        // their text around these two parts.
        TemplateBefore = progressHead(index, item.path, target);
        TemplateAfter = progressTail();
        const char* files[] = {item.path.c_str()};
        std::string cutFile;
        int shown = -1;
        auto fileShare = [&](uint64_t done, uint64_t size) {
          const int share = size == 0 || done >= size ? 100 : static_cast<int>(done * 100 / size);
          if (share == shown) return;  // one update per percent
          shown = share;
          setProgress(TemplateBefore + "%, Datei: " + std::to_string(share) + "%" + TemplateAfter);
        };
        // The archive is passed by address so that it can stay open from file to file; Run closes
        // it at a volume change or at the end. A failed add leaves the loop without the error
        // question, and the closing steps still run.
        if (!ZipFiles(volume.c_str(), 1, files, &archive, true, &dialog.Abort, &cutFile, fileShare)) {
          itemError = true;
          addError("\r\nFehler beim Einfügen von '" + item.path + "' in die Zip-Datei.", false);
          break;
        }
        ++volumeFiles;
      }
    } else {
      // 14-20: the copy step.
      const bool exists = FileExists(target.c_str());
      if (settings.ONLYNEWERFILES && exists) {
        long sd = 0, st = 0, td = 0, tt = 0;
        int64_t ss = 0, ts = 0;
        if (DateKeys(item.path, sd, st, ss) && DateKeys(target, td, tt, ts)) {
          // Skips a target that is newer, or one with equal time and equal size. Equal time with a
          // different size is copied, and so is a file whose keys cannot be read.
          if (td > sd || (td == sd && tt > st) || (td == sd && tt == st && ss == ts)) {
            ++skipped;
            continue;
          }
        }
      }
      if (settings.OVERWRITEPROMPT && exists) {
        const int answer = box(BackupString(3001) + target + BackupString(3002), "Frage:",
                               MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION);
        // No passes over the file without counting it as skipped. Cancel sets Abort as well, so
        // the closing summary reports a cancelled run.
        if (answer == IDNO) continue;
        if (answer == IDCANCEL) {
          setProgress(BackupString(3008));
          dialog.Abort = 1;
          break;
        }
      }
      char* error = nullptr;
      if (!CreateDirectoryTreeEx(target.c_str(), error)) {
        std::string folder;
        GetFolderPart(target, folder);
        addError("\r\nFehler beim Erzeugen des Verzeichnisses '" + folder + "':" + TakeText(error), true);
        itemError = true;
      }
      // Null after TakeText, so this frees only a text that was not used.
      delete[] error;
      if (!itemError) {
        const CopyOutcome outcome = CopyReplacing(item.path, target, settings.CHECKSUM != 0, dialog.Abort);
        if (outcome == CopyOutcome::kAborted) break;
        if (outcome == CopyOutcome::kWriteFailed) {
          struct stat source;
          const long double free = FreeBytes(base);
          // A failed write counts as a full disk only if the free space does not exceed the source
          // size: 4000 bytes free for a 5000 byte file brings the question, 6000 free leads to the
          // plain write error.
          if (::stat(NativeFileName(item.path.c_str()).c_str(), &source) == 0 &&
              free <= static_cast<long double>(source.st_size)) {
            char amount[64];
            snprintf(amount, sizeof amount, "%.0Lf", free);
            const std::string question =
                std::string("Auf dem Ziellaufwerk steht nicht mehr genügend Speicherplatz (") + amount +
                " Byte) zur Verfügung!\r\nWollen Sie ein anderes Verzeichnis auswählen um den Vorgang "
                "fortzusetzen?";
            if (box(question, "Fehler!", MB_YESNO | MB_ICONQUESTION) == IDYES) {
              dialog.CmChooseTarget();
              // For the first item the index wraps to the largest size_t and the loop's increment
              // brings it back to 0, before the bound is tested.
              --index;  // the same item again, with the new target folder
              continue;
            }
            itemError = true;
            anyError = true;
            dialog.Abort = 1;
            break;
          }
          // CopyReplacing returns just an outcome, so the file is opened again to obtain an error
          // text. If that open succeeds, the text may be empty.
          char* openError = nullptr;
          OpenFileHandleEx(target.c_str(), false, false, &openError, nullptr);
          addError("\r\nFehler beim Schreiben der Zieldatei '" + target + "':" + TakeText(openError), true);
          itemError = true;
        } else if (outcome == CopyOutcome::kSourceUnreadable) {
          char* openError = nullptr;
          OpenFileHandleEx(item.path.c_str(), true, false, &openError, nullptr);
          addError("\r\nFehler beim Lesen der Quelldatei '" + item.path + "':" + TakeText(openError), true);
          itemError = true;
        } else if (outcome == CopyOutcome::kCompareFailed) {
          addError("Datei konnte nicht geöffnet werden:", true);
          itemError = true;
        } else if (outcome == CopyOutcome::kDiffers) {
          addError("\r\nFehlerhafte Checksumme '" + target + "'", true);
          itemError = true;
        }
      }
    }

    // 21: the error question.
    if (!silent && itemError) {
      const int answer = box(log + "\r\n\r\nSollen weitere Fehler angezeigt werden?", "Fehler!",
                             MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
      // Silences the question for the rest of the run; later errors still go into the log and the
      // error file.
      if (answer == IDNO) silent = true;
      if (answer == IDCANCEL) {
        dialog.Abort = 1;  // Cancel stops the run like every other cancel
        break;
      }
    }
    // Reached from both branches, so files added to a zip count as copied too.
    if (!itemError) ++copied;
    setProgress(progressHead(index, item.path, target) + "%" + progressTail());
    if (dialog.Abort.load() == 0) {
      int aborted = 0;
      PeekAbortKey(&aborted);
      if (aborted) dialog.Abort = 1;
    }
    if (dialog.Abort.load() != 0) {
      setProgress(BackupString(3008));
      break;
    }
  }

  // 26-33: the end of the run.
  const size_t itemCount = items.size();
  items.clear();
  // The archive is null after a copy run, so CloseZip has to report success for null; otherwise
  // such a run would end with an error line.
  if (!CloseZip(archive)) addError("\r\nFehler beim Schliessen der ZIP-Datei!", false);
  archive = nullptr;
  // Read once, so the summary and the power-off decision agree even if the flag changes while a
  // box is open.
  const bool aborted = dialog.Abort.load() != 0;
  // A message box waits for an answer and would hold up the power-off, so the summary and the
  // error notice are left out in that case.
  const bool quiet = powerOff && !aborted;
  const std::string summary =
      std::string(aborted ? "Der Vorgang wurde abgebrochen!" : "Der Vorgang wurde beendet!") +
      "\r\nAnzahl an Quelldateien:" + std::to_string(itemCount) + ", davon wurden " +
      std::to_string(copied) + " Dateien kopiert, " + std::to_string(skipped) +
      " Dateien wurden aufgrund des Dateidatums übersprungen.";
  if (!quiet) box(summary, "Info:", MB_OK | MB_ICONINFORMATION);
  setProgress("");
  if (anyError) {
    if (!quiet) box("Es sind Fehler aufgetreten!", "Info:", MB_OK | MB_ICONINFORMATION);
    const std::string errorFile =
        g_error_file.empty() ? TSystemInfo().GetProgramFolder() + "error.txt" : g_error_file;
    if (WriteFileReplacing(errorFile, log)) {
      onDialog([&] { ExecuteFile(errorFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL, 0, "open", false, &dialog); });
    } else {
      box(log, "Info:", MB_OK | MB_ICONINFORMATION);  // the log itself, when it cannot be written
    }
  }
  enableChildren(true);
  if (powerOff && !aborted) {
    HANDLE token = nullptr;
    // ExitWindowsEx needs the shutdown privilege enabled in the process token, where it is
    // normally present but switched off.
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      TOKEN_PRIVILEGES privileges{};
      LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
      char* text = nullptr;
      // AdjustTokenPrivileges can return success without granting the privilege; only GetLastError
      // tells. No other call may come between the two.
      if (GetLastError() != ERROR_SUCCESS || !ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, 0)) {
        LastErrorToText(text);
        box(TakeText(text), nullptr, MB_OK);
      }
      CloseHandle(token);
    }
  }
  // Running is cleared last, after the controls are back and the flag has been reset for the next
  // run.
  dialog.Abort = 0;
  dialog.Running = 0;
  return 1;
}
