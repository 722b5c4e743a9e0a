// TBackupDialog: the modal dialog "Backup-/Kopierfunktion" in which the
// user collects sources, chooses copy or zip mode and starts the worker.
#include <string.h>

#include <functional>
#include <mutex>
#include <string>

#include "platform/help/help.h"
#include "platform/user/dialog_template.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/backup/backup.h"
#include "vorlan/backup/strings.h"

namespace {

// Sent by other threads: run the std::function at lParam on the dialog's thread.
constexpr UINT kRunFunction = WM_APP + 0x310;

using T = TBackupDialog;

// Builds the template and the strings in one go; RegisterBackupResources guards it, so it runs
// once per process. Radio buttons exclude each other within a group, and a group runs from one
// WS_GROUP item to the next. The order of the items therefore matters: moving a radio button past
// a WS_GROUP label puts it into another group.
void RegisterDialog() {
  DialogTemplate t;
  t.name = "BACKUP_DIALOG";
  t.caption = "Backup-/Kopierfunktion";
  t.fontName = "MS Sans Serif";
  t.fontPointSize = 8;
  t.x = 20;
  t.y = 47;
  t.cx = 428;
  t.cy = 273;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
  const DWORD v = WS_VISIBLE;
  const DWORD radio = BS_AUTORADIOBUTTON | v;
  const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | v;
  const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | v;
  const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | v;
  // The list box has LBS_SORT, so a position in it says nothing about the position in
  // Settings.Files. CmDeleteEntries relies on texts instead of indexes for that reason.
  t.items = {
      {-1, "STATIC", "Zu sichernde", SS_LEFT | WS_GROUP | v, 15, 9, 44, 8},
      {T::kAddFiles, "BUTTON", "Dateien", radio | WS_TABSTOP, 77, 8, 44, 12},
      {T::kAddFolders, "BUTTON", "Verzeichnisse", radio | WS_TABSTOP, 144, 8, 60, 12},
      {T::kAddEntries, "BUTTON", "...", button, 215, 8, 19, 14},
      {T::kEntryList, "LISTBOX", "",
       LBS_SORT | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | WS_VSCROLL | WS_HSCROLL |
           WS_BORDER | WS_TABSTOP | v,
       15, 25, 220, 104},
      {T::kDeleteEntries, "BUTTON", "&Löschen", button, 15, 130, 44, 14},
      {-1, "BUTTON", "", BS_GROUPBOX | v, 5, -1, 243, 182},
      {T::kIgnoreFilter, "EDIT", "", edit, 15, 156, 220, 12},
      {T::kChooseTarget, "BUTTON", "Zielpfad...", button, 259, 8, 44, 14},
      {T::kTarget, "STATIC", "", SS_LEFT | v, 259, 24, 157, 8},
      {-1, "STATIC", "Sichern:", SS_LEFT | WS_GROUP | v, 260, 35, 31, 8},
      {T::kSelectedEntries, "BUTTON", "Ausgewählte Einträge", radio | WS_GROUP, 291, 34, 84, 12},
      {T::kAllEntries, "BUTTON", "Alle Einträge", radio, 291, 45, 68, 12},
      {T::kCopyMode, "BUTTON", "Dateien in das Zielverzeichnis kopieren", radio | WS_GROUP | WS_TABSTOP,
       260, 60, 147, 12},
      {T::kOverwritePrompt, "BUTTON", "Überschreibabfrage", check, 275, 72, 80, 12},
      {T::kFileDate, "BUTTON", "Dateidatum beachten", check, 275, 84, 88, 12},
      {T::kCompare, "BUTTON", "Dateien vergleichen", check, 275, 96, 111, 12},
      {T::kSilent, "BUTTON", "Stiller-Modus", check, 275, 107, 99, 12},
      {T::kZipMode, "BUTTON", "ZIP-Datei im Zielverzeichnis erstellen", radio | WS_TABSTOP, 260, 120,
       152, 12},
      {-1, "STATIC", "Name der Zipdatei:", SS_LEFT | WS_GROUP | v, 261, 135, 63, 8},
      {T::kZipName, "EDIT", "", edit, 331, 133, 60, 12},
      {-1, "STATIC", "Maximale Größe (MB):", SS_LEFT | v, 262, 146, 70, 8},
      {T::kZipSize, "EDIT", "", edit, 331, 145, 60, 12},
      {T::kSummary, "STATIC", "Text", SS_LEFT | WS_GROUP | v, 14, 184, 377, 8},
      {T::kProgress, "STATIC", "Text\r\n\r\n\r\n\r\n", SS_LEFT | WS_GROUP | v, 14, 192, 377, 58},
      {T::kStart, "BUTTON", "&Starten", BS_DEFPUSHBUTTON | WS_TABSTOP | v, 175, 254, 50, 14},
      {IDOK, "BUTTON", "OK", button, 292, 254, 50, 14},
      {T::kHelp, "BUTTON", "&Hilfe", button, 348, 254, 50, 14},
      {IDCANCEL, "BUTTON", "Abbrechen", BS_DEFPUSHBUTTON | WS_TABSTOP | v, 236, 254, 50, 14},
      {-1, "STATIC", "Folgende Dateitypen ignorieren (mit Semikolon trennen, z.B: bak;txt):",
       SS_LEFT | v, 15, 147, 225, 8},
      {-1, "BUTTON", "", BS_GROUPBOX | v, 251, -1, 170, 182},
      {T::kPowerOff, "BUTTON", "Rechner nach Backup ausschalten", check, 14, 255, 144, 12},
  };
  RegisterDialogTemplate(nullptr, t);

  // The numbers are the keys given to BackupString. Text 3011 carries a "%s" that
  // ReportMissingFile replaces by hand; a text without it gets the path appended.
  static const StringResource kStrings[] = {
      {3001, "Die Datei "},
      {3002, " existiert bereits! Überschreiben?"},
      {3003, "Kopiere Datei "},
      {3004, " nach "},
      {3008, "Vorgang abgebrochen!"},
      {3011, "Kann Datei nicht finden %s!"},
      {3013, "Soll der Vorgang wirklich abgebrochen werden?"},
  };
  RegisterStringResources(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
}

// Reads a control's text in one pass, with one byte of room for the terminator. The reported
// length may exceed what is really copied, so the string is cut at the first NUL. An empty control
// gives an empty string.
std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const int length = GetWindowTextLengthA(item);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(item, text.data(), static_cast<int>(text.size()));
  text.resize(strlen(text.c_str()));
  return text;
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// LB_GETTEXT takes no buffer size, so the length has to be asked first and the buffer made one
// byte larger for the terminator. An index outside the list yields LB_ERR (-1) as length and thus
// an empty string.
std::string ListText(HWND list, int index) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(strlen(text.c_str()));
  return text;
}

// A list box entry equal to text, letter case ignored.
bool ListShows(HWND list, const std::string& text) {
  // Start index -1 searches the list from the top. The whole entry must match, not only its
  // beginning, so "C/data/" is not found by "C/da".
  return SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(text.c_str())) != LB_ERR;
}

// Collects nothing: the size summary only wants the scanner's totals.
int32_t CountOnly(void*, const char*) { return 1; }

}  // namespace

void RegisterBackupResources() {
  // The dialog's constructor calls this each time. The flag makes repeated calls free, and a
  // second thread arriving during the first call waits until the registration is complete.
  static std::once_flag once;
  std::call_once(once, RegisterDialog);
}

bool ReportMissingFile(const std::string& path) {
  if (!path.empty() && FileExists(path.c_str())) return false;
  // The path is spliced in at "%s" instead of going through a printf-style call, so a percent sign
  // in a file name stays literal. For "x.txt" the box reads "Kann Datei nicht finden x.txt!".
  const std::string format = BackupString(3011);
  const size_t at = format.find("%s");
  const std::string text = at == std::string::npos ? format + path
                                                   : format.substr(0, at) + path + format.substr(at + 2);
  MessageBoxA(nullptr, text.c_str(), "", MB_OK | MB_ICONINFORMATION);
  return true;
}

DEFINE_RESPONSE_TABLE1(TBackupDialog, TDialog)
  EV_COMMAND(TBackupDialog::kAddEntries, CmAddEntries),
  EV_COMMAND(TBackupDialog::kDeleteEntries, CmDeleteEntries),
  EV_COMMAND(TBackupDialog::kStart, CmStart),
  EV_COMMAND(TBackupDialog::kChooseTarget, CmChooseTarget),
  EV_COMMAND(IDOK, CmOk),
  // The Cancel button (a control sends it) asks to stop a run; a close
  // request (Esc, the close box, Alt+F4: no control) ends an idle dialog.
  {WM_COMMAND, static_cast<UINT>(IDCANCEL), 0xFFFFFFFFu,
   [](TWindow* w, WPARAM, LPARAM control) {
     TBackupDialog* self = static_cast<TBackupDialog*>(w);
     // While a run is active, Esc and the close box also land in CmCancel, so they ask the user
     // instead of closing the window the worker uses.
     if (control != 0 || self->Running.load() != 0) {
       self->CmCancel();
     } else {
       self->TDialog::CloseWindow(IDCANCEL);
     }
   }},
  EV_COMMAND(TBackupDialog::kCopyMode, CmCopyModeChanged),
  EV_COMMAND(TBackupDialog::kZipMode, CmCopyModeChanged),
  EV_COMMAND(TBackupDialog::kHelp, CmHelp),
  EV_MESSAGE(kRunFunction, EvRunFunction),
END_RESPONSE_TABLE;

// The order decides which entries survive: the INI file is loaded first, clearList then drops the
// loaded entries, and the caller's names are added last. Null names are skipped, as are names
// already present in any letter case. Clearing affects only memory until StoreControls saves.
TBackupDialog::TBackupDialog(TWindow* parent, int count, const char* const* names, bool clearList,
                             const char* iniFolder, const char* filter, const char* helpFile,
                             int helpContext)
    : TDialog(parent, "BACKUP_DIALOG"),
      IniFolder(iniFolder ? iniFolder : ""),
      HelpFile(helpFile ? helpFile : ""),
      HelpContext(helpContext),
      ClearList(clearList ? 1 : 0) {
  RegisterBackupResources();
  Filter = filter ? filter
                  : (IsGermanSystemLanguage() ? "Alle Dateien (*.*)|*.*|" : "All files (*.*)|*.*|");
  Settings.Load(IniFolder.c_str());
  if (ClearList) Settings.Files.clear();
  for (int i = 0; names && i < count; ++i)
    if (names[i] && Settings.FindFile(names[i]) == -1) Settings.Files.push_back(names[i]);
  Abort = 0;
  Running = 0;
}

TBackupDialog::~TBackupDialog() {
  // The worker works on this object: it must have returned first.
  if (Worker) {
    Worker->WaitForExit();
    // A failed exchange overwrites its first argument, so a copy is passed and Worker stays intact
    // for the delete. The global is cleared only if it still points to this worker; one started
    // later by another dialog keeps its place.
    TCopyThread* expected = Worker;
    CurrentCopyThread.compare_exchange_strong(expected, nullptr);
    delete Worker;
  }
}

// Carries Settings into the controls, the reverse of StoreControls. The base call comes first
// because everything after it works on the dialog's controls.
void TBackupDialog::SetupWindow() {
  TDialog::SetupWindow();
  CenterWindowOnParent(this, nullptr);
  SendDlgItemMessageA(HWindow, kZipName, EM_LIMITTEXT, 259, 0);
  // Four characters allow at most 9999, the same upper bound StoreControls applies to the value.
  SendDlgItemMessageA(HWindow, kZipSize, EM_LIMITTEXT, 4, 0);
  // Cancel asks to stop a run, and none is active when the dialog opens.
  EnableWindow(GetDlgItem(IDCANCEL), FALSE);
  RefreshEntryList();
  CheckDlgButton(HWindow, kPowerOff, BST_UNCHECKED);
  SetDlgItemTextA(HWindow, kProgress, "");
  // CheckDlgButton changes just the button it is given, so both radio buttons of a pair are set
  // explicitly, with opposite states.
  CheckDlgButton(HWindow, kSelectedEntries, Settings.ONLYSELFILES ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(HWindow, kAllEntries, Settings.ONLYSELFILES ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(HWindow, kCopyMode, Settings.COPYMODE ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(HWindow, kZipMode, Settings.COPYMODE ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(HWindow, kAddFiles, Settings.OPENFILES ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(HWindow, kAddFolders, Settings.OPENFILES ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(HWindow, kOverwritePrompt, Settings.OVERWRITEPROMPT ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(HWindow, kFileDate, Settings.ONLYNEWERFILES ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(HWindow, kCompare, Settings.CHECKSUM ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(HWindow, kSilent, Settings.SILENT ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(HWindow, kZipName, Settings.ZIPFILENAME.c_str());
  SetDlgItemTextA(HWindow, kTarget, Settings.BACKUPPATH.c_str());
  SetDlgItemTextA(HWindow, kIgnoreFilter, Settings.IGNOREFILTER.c_str());
  // Zero or less is shown as an empty field. StoreControls turns an empty field back into 0, so
  // the value survives the round trip.
  SetDlgItemTextA(HWindow, kZipSize,
                  Settings.MAXZIPSIZE > 0 ? std::to_string(Settings.MAXZIPSIZE).c_str() : "");
  // Must follow the setting of kCopyMode, since it reads the state from the control and not from
  // Settings.
  EnableCopyOptions();
}

bool TBackupDialog::CanClose() {
  // A run works on this dialog: it stays until the worker has ended.
  return Running.load() == 0 && TDialog::CanClose();
}

// Takes over the controls and writes the INI file at once. BACKUPPATH and Files are not read here:
// the commands that change them update Settings directly. The power-off box is not part of the
// settings.
void TBackupDialog::StoreControls() {
  Settings.ONLYSELFILES = IsChecked(HWindow, kSelectedEntries);
  Settings.COPYMODE = IsChecked(HWindow, kCopyMode);
  Settings.OPENFILES = IsChecked(HWindow, kAddFiles);
  Settings.OVERWRITEPROMPT = IsChecked(HWindow, kOverwritePrompt);
  Settings.ONLYNEWERFILES = IsChecked(HWindow, kFileDate);
  Settings.CHECKSUM = IsChecked(HWindow, kCompare);
  Settings.SILENT = IsChecked(HWindow, kSilent);
  Settings.ZIPFILENAME = ItemText(HWindow, kZipName);
  Settings.IGNOREFILTER = ItemText(HWindow, kIgnoreFilter);
  const std::string size = ItemText(HWindow, kZipSize).substr(0, 63);
  // atol stops at the first character that is no digit, so "12x" gives 12 and an empty field 0.
  // The result is then held within 0 to 9999; "-5" becomes 0.
  const long value = atol(size.c_str());
  Settings.MAXZIPSIZE = value < 0 ? 0 : static_cast<int32_t>(value > 9999 ? 9999 : value);
  Settings.Save(IniFolder.c_str());
}

// Rebuilds the list and the size summary from Settings.Files, which stays unchanged. Folders are
// scanned right here on the dialog's thread, so a large tree blocks the dialog until the scan is
// done.
void TBackupDialog::RefreshEntryList() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Windows sends no WM_SETCURSOR while the mouse is captured, so the wait cursor is not replaced
  // by the normal one. The capture is released at the end, before the old cursor returns.
  SetCapture(HWindow);
  HWND list = GetDlgItem(kEntryList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  long double bytes = 0;
  long files = 0;
  TUSStrings ignore(Settings.IGNOREFILTER.c_str(), ';', -1, true, false);
  for (const std::string& entry : Settings.Files) {
    // Skipped entries are only hidden, not removed: a file that is missing now stays in
    // Settings.Files, is still saved and shows up again once it exists.
    if (entry.empty() || ListShows(list, entry) || !FileExists(entry.c_str())) continue;
    // A trailing separator marks a folder entry. IsDirectory catches folders the caller passed to
    // the constructor without one.
    const bool folder = entry.back() == '\\' || entry.back() == '/' || IsDirectory(entry.c_str());
    if (folder) {
      TDirectoryScanner scanner(false, true, 100, true, false);
      scanner.AddMask("*.*");
      // The callback collects nothing; the totals are fetched from the scanner afterwards. With an
      // empty filter, null is passed in place of an empty list.
      scanner.Scan(entry.c_str(), false, nullptr, CountOnly, ignore.GetCount() ? &ignore : nullptr);
      bytes += scanner.GetTotalSize();
      files += scanner.GetMatchCount();
    } else {
      // Sharing read and write lets a file be measured while another program has it open for
      // writing. A file that cannot be opened is still listed, but adds nothing to the totals.
      HANDLE file = CreateFileA(entry.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        if (GetFileSizeEx(file, &size)) {
          bytes += static_cast<long double>(size.QuadPart);
          ++files;
        }
        CloseHandle(file);
      }
    }
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
  std::string summary;
  if (bytes > 0) {
    const char* unit = "Bytes";
    long double value = bytes;
    int decimals = 0;
    // Units are decimal, not powers of 1024: 999 stays "Bytes" without decimals, 1000 becomes 1
    // KB, and 1500000 becomes 1.5 MB, formatted with three decimals. The largest unit is tested
    // first.
    if (bytes >= 1e9L) {
      unit = "GB", value = bytes / 1e9L, decimals = 3;
    } else if (bytes >= 1e6L) {
      unit = "MB", value = bytes / 1e6L, decimals = 3;
    } else if (bytes >= 1e3L) {
      unit = "KB", value = bytes / 1e3L, decimals = 3;
    }
    char number[64] = "";
    FormatNumber(number, sizeof number, value, decimals, true);
    // Counts the entries shown, so hidden ones from Settings.Files are not included. The file
    // count beside it also covers the files found inside folders.
    const long count = static_cast<long>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    summary = std::to_string(count) + " Einträge, " + std::to_string(files) + " Dateien,  Größe: " +
              number + " " + unit;
  }
  SetDlgItemTextA(HWindow, kSummary, summary.c_str());
  // A list box does not widen its horizontal scroll range when strings are added, so the range is
  // fitted after the last one.
  TListBox box(this, kEntryList);
  FitHorizontalExtent(&box, 10);
  ReleaseCapture();
  SetCursor(previous);
}

// Disabled boxes keep their check marks, and StoreControls still reads them. Switching to zip mode
// and back therefore loses no choice.
void TBackupDialog::EnableCopyOptions() {
  const BOOL copy = IsChecked(HWindow, kCopyMode) ? TRUE : FALSE;
  EnableWindow(GetDlgItem(kOverwritePrompt), copy);
  EnableWindow(GetDlgItem(kFileDate), copy);
  EnableWindow(GetDlgItem(kCompare), copy);
}

void TBackupDialog::CmAddEntries() {
  HWND list = GetDlgItem(kEntryList);
  // The radio pair decides between file and folder selection. Both branches check the list and
  // Settings.Files for duplicates, because an entry hidden by RefreshEntryList is found only in
  // the latter.
  if (IsChecked(HWindow, kAddFiles)) {
    TUSStrings chosen;
    if (!OpenMultipleFiles(chosen, this, Filter.c_str(), IniFolder.empty() ? nullptr : IniFolder.c_str()))
      return;
    for (int i = 0; i < chosen.GetCount(); ++i)
      if (!ListShows(list, chosen[i]) && Settings.FindFile(chosen[i].c_str()) == -1)
        Settings.Files.push_back(chosen[i]);
  } else {
    std::string folder = IniFolder;
    if (PickDirectory(this, folder, nullptr)) {
      // The separator makes the entry recognisable as a folder without asking the file system.
      AddTrailingBackslash(folder);
      if (!ListShows(list, folder) && Settings.FindFile(folder.c_str()) == -1)
        Settings.Files.push_back(folder);
    }
  }
  // RefreshEntryList filters by Settings, not by the edit field. Without this line the sizes would
  // be counted with the filter as it was before the user's last edit.
  Settings.IGNOREFILTER = ItemText(HWindow, kIgnoreFilter);
  RefreshEntryList();
}

void TBackupDialog::CmDeleteEntries() {
  HWND list = GetDlgItem(kEntryList);
  const LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return;
  std::vector<int> selected(static_cast<size_t>(count));
  SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
  // The index correction in the loop holds only for ascending order. Each deletion moves the later
  // entries up by one, so the k-th selected index is lowered by k: 2, 5 and 7 are deleted as 2, 4
  // and 5.
  std::sort(selected.begin(), selected.end());
  for (size_t k = 0; k < selected.size(); ++k) {
    const int index = selected[k] - static_cast<int>(k);
    const std::string text = ListText(list, index);
    for (size_t i = 0; i < Settings.Files.size(); ++i) {
      // An exact comparison is enough, as the list texts were copied from these very strings.
      if (Settings.Files[i] == text) {
        Settings.Files.erase(Settings.Files.begin() + static_cast<long>(i));
        break;
      }
    }
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  }
  RefreshEntryList();
}

void TBackupDialog::CmChooseTarget() {
  RunOnDialogThread([this] {
    // Works on a copy, so leaving the folder picker without a choice keeps the old target.
    std::string folder = Settings.BACKUPPATH;
    if (!PickDirectory(this, folder, nullptr)) return;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    // All trailing separators were stripped before, so exactly one remains: "/data//" becomes
    // "/data/", and the root "/" becomes empty and then "/" again.
    folder += '/';
    Settings.BACKUPPATH = folder;
    SetDlgItemTextA(HWindow, kTarget, folder.c_str());
  });
}

// A drive letter names nothing on this system: "A:\" is no folder here.
static bool HasDriveLetter(const std::string& path) {
  // The default BACKUPPATH "A:\" matches too, so CmStart refuses to run until another target has
  // been chosen.
  return path.size() >= 2 && path[1] == ':';
}

void TBackupDialog::CmStart() {
  if (Running.load() != 0) return;
  StoreControls();
  const std::string& target = Settings.BACKUPPATH;
  // The result is not looked at here; the IsDirectory test that follows decides whether the target
  // is usable. Paths with a drive letter are left out, so no folder named like a drive gets
  // created.
  if (!HasDriveLetter(target) && !target.empty()) CreateDirectoryTree(target.c_str());
  if (HasDriveLetter(target) || target.empty() || !IsDirectory(target.c_str())) {
    MessageBoxA(nullptr, "Ungültiger Zielpfad!", "", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A finished worker object is kept until the next start or the destructor. Its thread must have
  // ended before the object is deleted, even when Running is already 0.
  if (Worker) {
    Worker->WaitForExit();
    delete Worker;
  }
  Worker = new TCopyThread(this);
  // Set before Start, so the new thread finds itself here from its first step on.
  // ShowArchiveProgress takes its dialog and text from this pointer.
  CurrentCopyThread = Worker;
  Worker->Start();
}

void TBackupDialog::CmOk() {
  if (Running.load() != 0) return;
  StoreControls();
  TDialog::CloseWindow(IDOK);
}

// Only raises the flag and returns; it neither waits for the worker nor closes the dialog. Any
// answer other than Yes leaves the run untouched.
void TBackupDialog::CmCancel() {
  const std::string question = BackupString(3013);
  if (MessageBoxA(HWindow, question.c_str(), "", MB_YESNO | MB_ICONQUESTION) == IDYES) Abort = 1;
}

void TBackupDialog::CmCopyModeChanged() { EnableCopyOptions(); }

void TBackupDialog::CmHelp() {
  // Context 10 belongs to the default help file, so both members are replaced together. They keep
  // these values, and later calls skip this step.
  if (HelpFile.empty()) {
    HelpFile = TSystemInfo().GetProgramFolder() + "backup.hlp";
    HelpContext = 10;
  }
  WinHelpA(HWindow, HelpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(HelpContext));
}

void TBackupDialog::RunOnDialogThread(const std::function<void()>& fn) {
  // Called on the dialog's own thread, or without a window, the function runs directly; there is
  // no message to wait for.
  if (!HWindow || GetWindowThreadProcessId(HWindow, nullptr) == GetCurrentThreadId()) {
    fn();
    return;
  }
  // SendMessage returns only after the handler has finished, so passing the address of the
  // caller's function object is enough. A posted message could outlive it. The dialog's thread
  // must be handling messages, or the caller waits.
  SendMessageA(HWindow, kRunFunction, 0, reinterpret_cast<LPARAM>(&fn));
}

LRESULT TBackupDialog::EvRunFunction(WPARAM, LPARAM function) {
  (*reinterpret_cast<const std::function<void()>*>(function))();
  return 0;
}
