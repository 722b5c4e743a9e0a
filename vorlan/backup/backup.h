// Public interface of the backup: the settings in Backup.Ini, the modal
// backup dialog, its worker thread, the zip volumes it writes and the zip
// extraction.
//
// Paths are the library's (Windows-1252, "/" or "\" separating). A backup
// never rewrites a user's file in place: copies and zip volumes are written
// beside their target and renamed over it once whole, through the
// process's TFileSystem.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/owl/owl.h"
#include "platform/owl/thread.h"

// ---- Settings ---------------------------------------------------------------

class TBackupOptions {
 public:
  uint8_t OPENFILES = 1;
  uint8_t ONLYSELFILES = 0;
  uint8_t OVERWRITEPROMPT = 0;
  uint8_t ONLYNEWERFILES = 0;
  uint8_t COPYMODE = 1;
  uint8_t CHECKSUM = 1;
  uint8_t SILENT = 1;
  int32_t MAXZIPSIZE = 0;
  std::string BACKUPPATH = "A:\\";
  std::string ZIPFILENAME = "backup.zip";
  std::string IGNOREFILTER;        // ';'-separated in memory
  std::vector<std::string> Files;  // source entries; folders end with a separator

  // Fills the record from folder + "Backup.Ini" (null or empty folder: the
  // program folder). Missing keys keep the current values (MAXZIPSIZE: 0).
  void Load(const char* folder);
  // Writes the record there; failures are silent.
  void Save(const char* folder) const;
  // Index of the first entry equal to name ignoring case, or -1.
  int FindFile(const char* name) const;
  // The INI file's full name for folder.
  static std::string IniPath(const char* folder);
};

// ---- Zip volumes ------------------------------------------------------------

// An open zip volume: written under a temporary name beside its name and
// renamed to it by CloseZip once every entry in it is whole.
struct TZipArchive;

// Adds the files to the archive in holder (created under name when the
// holder holds none, or when there is no holder). Stored names use "/",
// have no root, "." or ".." parts; with stripDrive a "X:\" prefix goes too.
// An abort flag, when given, is read per 16 KB block: a file cut by it (or
// by a read error) is left out of the finished volume and the call fails.
// Without a holder the archive is closed at the end.
// progress, when given, hears (bytes of the file done, file size) after
// each block.
bool ZipFiles(const char* name, int count, const char* const* files, TZipArchive** holder,
              bool stripDrive, const std::atomic<int>* abortFlag = nullptr,
              std::string* cutFile = nullptr,
              const std::function<void(uint64_t, uint64_t)>& progress = nullptr);
// ZipFiles without holder and without stripping the drive.
bool ZipFileList(const char* name, int count, const char* const* files);
// Closes (and publishes) the archive; true for none. The archive is freed.
bool CloseZip(TZipArchive* archive);
// The archive's present size on disk, -1 for none.
int64_t ZipArchiveSize(const TZipArchive* archive);
// The file's last-write time as a local DOS date (high 16 bits) and time.
int GetFileDosTime(const char* name, void* dateRecord, uint32_t* dosTime);
// The entry name ZipFiles stores for a path (Windows-1252).
std::string ZipEntryName(const std::string& path, bool stripDrive);

// ---- Zip extraction ---------------------------------------------------------

enum : int32_t {
  kZipOk = 0,
  kZipUnusable = -200,
  kZipCancelled = -201,
  kZipWriteFailed = -1,
  kZipNoMemory = -104,
};

// Writes every entry of the archive into target (null: the archive's
// folder), keeping or dropping the entries' folders and keeping or
// replacing existing files. Every file stays inside target: an entry whose
// name is absolute or climbs out gives -200; links are never followed.
int32_t ExtractZipArchive(const char* name, const char* target, bool keepFolders, bool overwrite);
// The progress callback of the extraction: writes the current worker's
// progress template with the share count / total into its dialog. False to
// cancel (no worker, or its abort flag set).
bool ShowArchiveProgress(const char* target, uint64_t total, uint64_t count);
// Sets the file's creation and last-write time from a local DOS value.
bool SetFileDosTime(const char* name, uint32_t dosTime, void* dateRecord);
// destination = source with every c replaced by replacement.
void ReplaceCharInString(const std::string& source, std::string& destination, char c,
                         char replacement);
// Creates every missing folder of path up to its last separator.
bool CreateFolderPath(const char* path);

// ---- Dialog and worker ------------------------------------------------------

class TCopyThread;

class TBackupDialog : public TDialog {
 public:
  enum {
    kAddFiles = 101, kAddEntries = 102, kEntryList = 103, kDeleteEntries = 104,
    kSelectedEntries = 105, kAllEntries = 106, kOverwritePrompt = 107, kFileDate = 108,
    kAddFolders = 109, kSummary = 110, kProgress = 111, kStart = 112, kChooseTarget = 113,
    kCompare = 114, kCopyMode = 115, kZipMode = 116, kZipName = 117, kSilent = 118,
    kTarget = 119, kIgnoreFilter = 121, kZipSize = 122, kPowerOff = 123, kHelp = 998,
  };

  TBackupDialog(TWindow* parent, int count, const char* const* names, bool clearList,
                const char* iniFolder, const char* filter, const char* helpFile, int helpContext);
  ~TBackupDialog() override;

  void SetupWindow() override;
  bool CanClose() override;

  void StoreControls();
  void RefreshEntryList();
  void EnableCopyOptions();

  void CmAddEntries();
  void CmDeleteEntries();
  void CmStart();
  void CmChooseTarget();
  void CmOk();
  void CmCancel();
  void CmCopyModeChanged();
  void CmHelp();

  // Runs fn on the dialog's thread (at once when called there) and waits.
  void RunOnDialogThread(const std::function<void()>& fn);

  TBackupOptions Settings;
  std::string IniFolder;
  std::string Filter;
  std::string HelpFile;
  int HelpContext;
  uint8_t ClearList;
  std::atomic<int> Running{0};
  std::atomic<int> Abort{0};

 private:
  LRESULT EvRunFunction(WPARAM, LPARAM);
  TCopyThread* Worker = nullptr;

  DECLARE_RESPONSE_TABLE(TBackupDialog);
};

class TCopyThread : public TThread {
 public:
  explicit TCopyThread(TBackupDialog* dialog);
  ~TCopyThread() override;

  // The archive progress text around its open fields: the text before the
  // file's share and the text after it. Read by ShowArchiveProgress.
  std::string TemplateBefore;
  std::string TemplateAfter;
  TBackupDialog* Dialog;

 protected:
  int Run() override;
};

// The most recently started worker, null once its dialog has ended.
extern std::atomic<TCopyThread*> CurrentCopyThread;

// True and an information box (string 3011) when path is empty or names
// nothing; false otherwise.
bool ReportMissingFile(const std::string& path);

// Registers "BACKUP_DIALOG" and the backup's strings (done by the dialog).
void RegisterBackupResources();

// Seams for tests: the number of files per volume (65,000) and the free
// bytes of the target's file system (-1: ask the system).
// bytes -2 asks the system again. The error file is error.txt in the
// program folder unless a test names another (empty: back to that).
void SetZipVolumeFileLimit(int limit);
void SetBackupFreeBytesForTests(long double bytes);
void SetBackupErrorFileForTests(const std::string& path);
