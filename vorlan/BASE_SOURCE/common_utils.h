// common_utils: the foundation library's file-system vocabulary, text and
// number formatting, Win32 file handles and error texts, help, program
// execution, identifiers and resource texts, and the window, list and
// message-pump routines of the dialogs.
//
// Every routine is a free function with a plain result; none throws (except
// LoadResStringEx when asked to) and none shows a message unless its
// contract says so. Texts are Windows-1252. Paths are native ("/"); "\" is
// accepted as a separator too, and a path that starts with "/" counts as
// rooted where a drive letter would be asked for. Buffers that receive a
// path hold MAX_PATH (260) characters including the terminator. A `char*&`
// buffer is a heap array (new[]) owned by the caller, which a routine may
// replace by a larger one (delete[] of the old); null counts as empty.
//
// Unless a contract says otherwise the routines keep no state and may run
// on any thread.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/kernel/kernel.h"

class TUSStrings;
class TWindow;
class TListBox;
class TComboBox;
class TListWindow;
class TDialog;
struct TChooseFontData;

// ===========================================================================
// Paths, files, temporary files and folders

// True when `name` is not null, has 2 to 259 characters and names an
// existing file or folder.
bool FileExists(const char* name);

// True when `name` names an existing folder (FileExists and the folder
// attribute). A symbolic link to a folder counts as a folder.
bool IsDirectory(const char* name);

// Removes every trailing separator and appends exactly one "/". An empty
// text stays empty.
void AddTrailingBackslash(std::string& path);

// The rooted folder of `path` ("/a/b/" of "/a/b/c.txt", or "C:\a\" of
// "C:\a\c.txt"), ending with a separator. False and `out` untouched when
// the path is empty or not rooted (a relative or UNC path).
bool GetFolderPart(const std::string& path, std::string& out);

// The file name with its extension. False and `out` untouched when the
// path is empty or ends with a separator.
bool GetFileNamePart(const std::string& path, std::string& out);

// Root, folder and file name without the extension. False and `out`
// untouched when the path is empty or not rooted.
bool GetPathWithoutExt(const std::string& path, std::string& out);

// Folder and name of `path` joined again with `ext` (a dot is supplied when
// `ext` lacks it). False and `out` untouched when path or ext is empty.
bool ReplaceFileExt(const std::string& path, std::string& out, const std::string& ext);

// True when the upper-cased text contains the upper-cased part.
bool ContainsNoCase(const std::string& text, const std::string& part);

// Both texts lose trailing blanks; true when `text` ends with `suffix`,
// ignoring case. False for an empty suffix.
bool EndsWithNoCase(const std::string& text, const std::string& suffix);

// The same on character buffers, trailing blanks kept. False for null or
// an empty suffix.
bool EndsWithNoCaseCStr(const char* text, const char* suffix);

// Removes * ? " < > | from the text, with `nameOnly` also / \ and :.
// (Separators stay in a path: "/" is this system's separator.) Returns how
// many characters were removed.
int RemoveInvalidPathChars(std::string& text, bool nameOnly);

// Creates the folders of `path` from the top down, each prefix that ends
// at a separator (the root is never made); the part after the last
// separator is not created. False at the first prefix that cannot be made.
bool CreateDirectoryTree(const char* path);

// The same walk; on failure the system's text for the error goes into
// `error` (see ErrorCodeToText) and the result is false.
bool CreateDirectoryTreeEx(const char* path, char*& error);

// Copies `source` over `target`. False for a null name; true without
// copying when both name the same file. With `makeWritable` a copied
// target is made readable and writable by its owner (a failed copy leaves
// every permission alone). `bufferSize` is not used. True when copied.
bool CopyFileTo(const char* source, const char* target, int bufferSize, bool makeWritable);

// Makes a new, empty file with a unique, unpredictable name beginning
// with `prefix` in the system's temporary folder and writes its full path
// into `buffer` (MAX_PATH). When no file can be made the buffer is empty
// and the result false. The caller owns (and deletes) the file.
bool CreateTempFileName(char* buffer, const std::string& prefix);

// The system's temporary folder with a trailing separator into `buffer`
// (MAX_PATH); "" when it cannot be used.
void GetTempFolder(char* buffer);

// A working folder for temporary files, private to this process: the
// first instance for a sub-folder name makes a new folder
// "<temp>/<subFolder>XXXXXX" exclusively (mkdtemp), later ones for the
// same name share it. One instance count is shared by all; the instance
// destroyed last deletes its folder with everything in it, when it owns it.
// Not thread-safe (made and destroyed at library load and unload).
class TTempFolder {
 public:
  explicit TTempFolder(const char* subFolder);
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // Keeps the folder: the destructor will not delete it.
  void Release() { owner_ = false; }
  // The folder with a trailing separator; empty when it could not be made.
  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;
  bool owner_ = false;
};

// Overwrites a file with blanks in blocks of 64,000 bytes and deletes it.
// A missing file in an existing folder is created and deleted. A symbolic
// link is removed and nothing is blanked. True when the overwrite ran (or a
// link was met) and the delete succeeded; false for a folder, which is left.
bool SecureDeleteFile(const char* name);

// Routines of the module without a caller in the library.

bool GetFileNamePartCStr(const char* path, char*& out);
bool GetFolderPartCStr(const char* path, char*& out);
// For a UNC path ("\\" or "//") the whole path (keepUnc) or the part
// before its last separator, with a trailing separator; otherwise the
// folder part.
bool GetContainingFolder(const std::string& path, std::string& out, bool keepUnc);
// The extension with or without its dot; false when there is none.
bool GetFileExt(const std::string& path, std::string& out, bool withDot);
// Folder of `path`, then `newName`, then (unless dropExt) the old extension.
void ReplaceFileName(const char* path, const char* newName, bool dropExt, std::string& out);
// Contains ".exe", ".pif", ".bat", ".msi" or ".com", ignoring case.
bool IsExecutableName(const std::string& name);
// Trims blanks; false when empty; otherwise ensures a trailing separator
// and removes one leading "\" (a leading "/" is the root and stays).
bool NormaliseFolderText(std::string& path);
// True when `path` contains the folder of `other` without its trailing
// separator (case-sensitive).
bool PathContainsFolder(const char* path, const char* other);
// A folder below the root that is neither the Windows nor the system folder.
bool IsOrdinaryFolder(const char* path);
// When `path` exists, `out` = folder + "Kopie" n "von" name (English:
// "Copy", "of") for the first n = 1, 2 … that is free. Always true.
bool MakeCopyName(const std::string& path, std::string& out);
// The first drive root "D:\\" … "Z:\\" that names no drive (one static
// buffer; null when every letter is used). Not thread-safe.
const char* FindUnusedDriveLetter();
// The folder of the running program, with a trailing separator (MAX_PATH).
void GetProgramFolder(char* buffer);
// Program folder + prefix + n + suffix for the first n in 0 … 32766 that
// does not exist; the last one tried when all exist.
void MakeUnusedProgramFileName(std::string& out, const std::string& prefix,
                               const std::string& suffix);

// A progress callback: (user, 0, total, done); 0 asks to stop.
typedef int (*TProgressCallback)(int user, int reserved, long double total, long double done);

// Copies `count` bytes between two C run-time file descriptors in blocks of
// at most 65,535 bytes, calling `progress` (when given) after each block.
// False for a negative count or a short read or write.
bool CopyHandleData(int sourceHandle, int targetHandle, int count, int user,
                    TProgressCallback progress);

// Switches the current folder to the folder of `path` for its lifetime and
// back again in its destructor (to `savedFolder` when given). Drives do
// not exist here; only the folder switches.
class TCurrentFolderSwitch {
 public:
  TCurrentFolderSwitch(const char* savedFolder, const char* path);
  ~TCurrentFolderSwitch();
  TCurrentFolderSwitch(const TCurrentFolderSwitch&) = delete;
  TCurrentFolderSwitch& operator=(const TCurrentFolderSwitch&) = delete;

 private:
  std::string saved_;
};

// The sub-folders of `folder` (recursively when asked), relative to it and
// upper-cased, appended to `out` (sorted when asked). Links to folders are
// not followed. True when `out` then holds an entry.
bool ListFolderEntries(const std::string& folder, TUSStrings& out, bool sorted, bool recursive);

struct TCopyMatchingFilesRecord {
  std::string sourceFolder;
  std::string targetFolder;
  const TUSStrings* masks;
};
// Copies the files of the source folder that match a mask into the target
// folder (created as needed), made writable. False at the first failure,
// and before copying anything when a matching name is too long to be given
// (ERROR_FILENAME_EXCED_RANGE).
bool CopyMatchingFiles(const TCopyMatchingFilesRecord& record);

struct TCollectFilesRecord {
  TUSStrings* list;
  bool allowDuplicates;
  // Matching names left out because they are too long to be given (see
  // TDirectoryScanner::GetSkippedCount), added up over the calls: a copy
  // of the list is not complete while this is not 0.
  int32_t skipped = 0;
};
// Appends the files of `folder` that match a mask to the record's list.
void CollectMatchingFiles(const std::string& folder, const TUSStrings& masks, bool recursive,
                          TCollectFilesRecord& record);

// A text file held as trimmed lines.
class TTextFileLines {
 public:
  explicit TTextFileLines(const char* path);
  ~TTextFileLines();
  TTextFileLines(const TTextFileLines&) = delete;
  TTextFileLines& operator=(const TTextFileLines&) = delete;

  // Reads the file again; false when it cannot be read (the list is empty).
  bool Load();
  // Writes the lines joined by CR LF, replacing the file. False on failure.
  bool Save();
  // The first line that the wildcard pattern matches (ignoring case, not
  // anchored) with its span; -1 for an empty pattern or no match.
  int FindMatching(const char* pattern, int& start, int& length) const;
  TUSStrings& Lines() { return *lines_; }

 private:
  std::string path_;
  TUSStrings* lines_;
};

// ===========================================================================
// Text and number formatting

// printf-style formatting into `buffer`, which is reused when its present
// text is long enough for the length estimate (FormatLengthEstimate) and
// otherwise replaced by a new array; the text is never cut and never
// overruns. Returns the buffer. Not for "%n".
char* FormatToBuffer(char*& buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The upper bound of the output length of `format` with these arguments by
// the module's estimate (texts their length, integers 32, floating point
// 128 or precision + 312 for "f"). FormatToBuffer allots at least this.
int FormatLengthEstimate(const char* format, ...);
int FormatLengthEstimateV(const char* format, va_list arguments);

// Position of the first `part` in `text` at or after `start`, counted from
// the start of text; -1 when not found, for a null pointer or a start
// outside the text. Without case the system's case folding is used.
int FindSubString(const char* text, const char* part, bool caseSensitive, int start);

int CountChar(const std::string& text, char c);
void RemoveAllChars(const std::string& text, std::string& out, char c);
void ReplaceChar(const std::string& text, std::string& out, char from, char to);

// out = text with the first (or, with `all`, every) `what` replaced by
// `with`. With `all` the search starts again at the beginning after each
// replacement that shortens the text; after one that does not, it goes on
// behind the inserted text, so the routine always ends. An empty `what`
// changes nothing.
void ReplaceSubString(const std::string& text, std::string& out, const std::string& what,
                      const std::string& with, bool caseSensitive, bool all);

// Matches a pattern of literal pieces separated by "*" against `text` from
// position `from`. On success `start` and `length` give the span from the
// first matched piece to the end of the last (to the end of the text after
// a final "*"). A pattern of stars only and an empty text give false.
bool MatchWildcard(const char* pattern, const char* text, bool caseSensitive, bool anchored,
                   int& start, int& length, int from);

// The value in fixed point with `decimals` digits (an exact half rounds
// away from zero, as the rest of the system rounds), with `localeDecimal` the point replaced by the decimal
// character of WIN.INI [intl] sDecimal (default ","; read once). Infinite
// and not-a-number values, a negative decimal count and a text that would
// not fit into `outSize` bytes are refused: `out` is then "" and the result
// null. Otherwise returns out. Independent of the C locale.
char* FormatNumber(char* out, size_t outSize, long double value, int decimals, bool localeDecimal);

// FormatNumber's text with "." into a string: false (text unspecified) for
// what FormatNumber refuses apart from the size.
bool FormatNumberText(long double value, int decimals, std::string& text);

// Inserts "." between groups of three digits of the integer part of a
// number text with a decimal comma. The text is trimmed; a text whose
// grouping would change more than points keeps its trimmed form.
void GroupThousands(char*& text);

// Sets the control's text to FormatNumber(value, decimals, true).
// Nothing for a null control or a value that FormatNumber refuses.
void SetEditNumber(long double value, int decimals, TWindow* control);

// Reads up to 127 characters of the control's text ("," taken as "."),
// and returns the number rounded to `decimals`; 0 for a text that is no
// number, a null control or a value that FormatNumber refuses.
long double GetEditNumber(int decimals, TWindow* control);

// The diagnostic trace: accepts a format and arguments and writes nothing.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

int CountCarriageReturns(const char* text);
void CutAtCarriageReturn(const std::string& text, std::string& out);
// The start of the pattern ("?" any byte) at the first position from
// `from` whose byte equals the pattern's first; -1 when it does not match
// there (no later start is tried), for an empty pattern or too few bytes.
int FindMaskedBytes(const char* data, int dataLength, const char* pattern, int patternLength,
                    int from);
// "%s %d:%.2d:%.2d" of label, hours, minutes and seconds into `buffer` of
// `bufferSize` bytes (cut to fit). Returns buffer.
char* FormatDuration(int seconds, char* buffer, size_t bufferSize, const char* label);
bool IsDigitsOnly(const char* text);
bool IsNumberText(const std::string& text);

// ===========================================================================
// Win32 file handles, file comparison, free disk space and error texts

// The code a progress loop leaves as the last error when the user stopped it.
constexpr DWORD kActionCancelledError = 1000000;

long double MakeFileSize(unsigned low, unsigned high);
// The file's size; 4,294,967,295 plus the high half when the query fails.
long double GetHandleSize(HANDLE file);
// The current position; -1 on failure.
long double GetHandlePosition(HANDLE file);
// SetFilePointer with the position split into its halves; its result.
DWORD SetHandlePosition(HANDLE file, long double position, int moveMethod);

// Opens a file for reading (readOnly) or reading and writing, shared for
// both; opens an existing file as it is unless `overwrite`, else creates
// it. An existing folder gives true and *out = null. On failure the
// system's text goes into `error` (when not null) and the result is false.
// On success the handle goes to *out (closed when out is null).
bool OpenFileHandleEx(const char* name, bool readOnly, bool overwrite, char** error, HANDLE* out);
bool OpenFileHandle(const char* name, bool readOnly, bool overwrite, HANDLE* out);

// Compares two files byte by byte; *equal tells the outcome. False for a
// null or empty name, a file that cannot be opened or read.
bool CompareFiles(const char* first, const char* second, int* equal);

// Bytes free for the caller on the file system of `root`; -1 on failure.
long double GetDiskFreeBytes(const char* root);

// ErrorCodeToText of GetLastError(); false with `error` untouched when
// there is no pending error.
bool LastErrorToText(char*& error);

// The text of a Win32 error code into `error` (the system's text, ending
// with a line break); kActionCancelledError gives the German or English
// cancel text. True when a text was produced.
bool ErrorCodeToText(unsigned code, char*& error);

// Copies from the source's position to its end (less *sourceSkip), at most
// up to `targetLimit` bytes of target size when that is >= 0, in blocks of
// 1,600,000 bytes; after each block progress(user, 0, targetLimit, target
// size); a 0 from it sets the last error kActionCancelledError and gives
// false. *copied gets the bytes copied.
bool CopyHandleWithProgress(HANDLE source, HANDLE target, long double targetLimit,
                            long double* copied, long double* sourceSkip,
                            TProgressCallback progress, int user);
bool SetFileTimes(const char* name, const FILETIME* creation, const FILETIME* lastAccess,
                  const FILETIME* lastWrite);

// ===========================================================================
// Help, program execution, identifiers and resource texts

// Opens the help file at a topic: a name ending in ".chm" goes to HTML
// Help (HtmlHelpA of "hhctrl.ocx", owned by the library's main window;
// topic -1 shows the index), any other to WinHelpA with `owner` (topic -1:
// the contents). Nothing for a null or empty name or a missing entry point.
// UI thread.
void ShowHelp(HWND owner, const char* helpFile, int topic);

// Loads "hhctrl.ocx" into *slot when it is empty and returns its
// "HtmlHelpA"; null (and the slot cleared) when either is missing.
void* LoadHtmlHelp(HMODULE* slot);

// Opens or runs `file` with `parameters` through ShellExecuteExA (a null
// file: the parameters are the file), with the verb (null: "open"), folder
// and show command. With `wait` the calling thread blocks until the started
// program ends (`owner` is minimised meanwhile). A failed start shows a
// message box "Error" with the file, the parameters and the reason.
// Returns whether the start succeeded.
bool ExecuteFile(const char* file, const char* parameters, const char* directory, int showCommand,
                 int reserved, const char* verb, bool wait, TWindow* owner);

// A new GUID as 36 characters "%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X"
// (the third group lower-case) into `out`; unchanged when no GUID can be
// made. Returns out. Thread-safe.
std::string& MakeGuidString(std::string& out);
// The same into a char*& buffer.
char* MakeGuidStringCStr(char*& out);

// The string resource `id` of the library's module (the application's when
// the library has none); "" when it does not exist.
std::string& LoadResString(std::string& out, unsigned id);

// Thrown by LoadResStringEx for a missing string when asked to.
class TEasyThrow {};
// LoadStringA of `module` into out; a missing string gives "" or throws
// TEasyThrow with `throwIfMissing`.
std::string& LoadResStringEx(std::string& out, unsigned id, HINSTANCE module, bool throwIfMissing);

// Runs `program` with `parameters` (quoted when they hold a blank and
// `quoteParameters`) without a shell (WinExec). With `showError` a failed
// start shows the command line in a box "Error". True when it started.
bool RunProgram(const char* program, const char* parameters, bool quoteParameters, int showCommand,
                bool showError);

// File associations under HKEY_CLASSES_ROOT of the layer's registry.
bool RegisterFileAssociation(const char* ext, const char* description, const char* command);
bool UnregisterFileAssociation(const char* ext);
// Deletes a key with all its sub-keys; the registry's error code
// (ERROR_BADKEY for a null or empty name).
LONG DeleteRegistryTree(HKEY parent, const char* subKey);
// The open command of a class key without its "%1" part and quotes.
bool GetAssociatedCommand(const char* classKey, std::string& out);

// The process's command line after the program name, without leading
// blanks and double quotes; false when nothing follows (or, with
// `mustExist`, when it names no existing file).
bool GetCommandLineArgument(std::string& out, bool mustExist);

// Replaces the first "<...>" placeholder of `text` (at most 259 characters)
// by its folder (with a trailing separator): <WINDIR>, <WINSYSDIR>,
// <TEMPDIR>, <WINDISK>, <CURRENTDIR>, <CURRENTPROJECTDIR>, <DESKTOPDIR>,
// <FONTSDIR>, <PERSONALDIR>, <PROGRAMFILESDIR>, <STARTMENUDIR>,
// <STARTUPDIR>, <INSTALLDIR>, <COMMONFILESDIR>; or the whole text by the
// environment value of <USERPROFILE>, <ALLUSERSPROFILE>, <USERNAME>,
// <USERDOMAIN>. False when there is none or it is unknown.
bool ExpandFolderPlaceholder(std::string& text);

// The path of a shell special folder (CSIDL_*). False when unknown.
bool GetSpecialFolder(std::string& out, int csidl);

// Shell shortcut files do not exist on this system: expands and creates
// the folder, then fails with ERROR_NOT_SUPPORTED and writes nothing.
bool CreateShortcut(int reserved, const char* folder, const std::string& subFolder,
                    const char* target, const char* description, const char* linkName);

// Fills count slots with GetProcAddress of their names, in order; stops at
// the first missing one. True when all were found; with no pairs, true
// exactly when the module is not null. Arguments: void** slot, const char*
// name, repeated.
bool ResolveEntryPoints(HMODULE module, int count, ...);

// Holds a critical section (entered when asked) until Release or the end
// of its scope.
class TCriticalSectionLock {
 public:
  TCriticalSectionLock(CRITICAL_SECTION* section, int reserved, bool enter);
  ~TCriticalSectionLock() { Release(); }
  TCriticalSectionLock(const TCriticalSectionLock&) = delete;
  TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;
  // Leaves the section once; later calls do nothing.
  void Release();

 private:
  CRITICAL_SECTION* section_;
  bool entered_;
};

// An object whose Run is started on a thread of its own by StartThread.
class TThreadObject {
 public:
  virtual void Run() = 0;
  virtual ~TThreadObject() = default;
  HANDLE ThreadHandle = nullptr;
  volatile LONG Running = 0;
};

// Starts object->Run() on a new thread with the smallest stack the system
// accepts (the kernel raises it to its minimum); sets Running, keeps the
// handle in the object (closed by the caller) and sets its priority.
// Running is cleared when Run returns. Null when no thread could start.
HANDLE StartThread(TThreadObject* object, int priority);

// ===========================================================================
// Window, list and combo-box routines and message pumping (UI thread)

// Removes at most one message of the thread's queue. Nothing pending:
// true. Esc or Enter pressed: *aborted = 1 (when given), false. WM_PAINT is
// dispatched; keyboard and mouse input is dropped (a click during a long
// loop is lost); every other message (WM_QUIT, WM_CLOSE, timers,
// application messages) stays queued for the normal loop, so the next call
// sees what follows it.
bool PeekAbortKey(int* aborted);

// Removes at most one input message and dispatches it (translated); the
// other messages stay for the normal loop, WM_PAINT excepted, which is
// dispatched. Esc: *aborted = 1, false. Nothing pending: true.
bool PumpMessageCheckEscape(int* aborted);

// Translates and dispatches every pending message, WM_QUIT excepted (it
// stays queued); returns 0.
int PumpAllMessages();

// AddString, then SetItemData of the new index (nothing for null).
void AddStringWithData(TListBox* control, int reserved, const char* text, int data);
void AddStringWithDataCopy(TListBox* control, int reserved, const char* text, int data);
// The item's text; false and out = "" for an index outside the list.
bool GetListString(TListBox* control, int index, std::string& out);
bool GetSelectedListString(TListBox* control, std::string& out);
bool GetSelectedString(TListBox* control, std::string& out);
LPARAM GetListWindowItemData(TListWindow* control, int index);
// The first index with this item data in a list box, combo box or list
// window; -1 when not found or for another control.
int FindItemByData(TWindow* control, int data);
// Selects the item with this data (a list box without one loses its
// selection) and scrolls it into view; *index gets it. False when not found.
bool SelectItemByData(TWindow* control, int data, int* index);
void FitHorizontalExtent(TListBox* control, int margin);
// Moves the current item (caret item in multiple-selection boxes) one up
// or down, keeping its data and selection. False at the edge.
bool MoveListItemUp(TListBox* control, int* oldIndex, int* newIndex);
bool MoveListItemDown(TListBox* control, int* oldIndex, int* newIndex);
bool MoveSelItemUp(TListBox* control, int* oldIndex, int* newIndex);
bool MoveSelItemDown(TListBox* control, int* oldIndex, int* newIndex);
// Replaces the text of item `index` (-1: the current item) keeping its
// data; the current item stays current. True also when the text is the same.
bool SetListItemText(TListBox* control, const std::string& text, int index);
// The same with index -1 meaning the selection; the item ends unselected.
bool SetSelListItemText(TListBox* control, const std::string& text, int index);
// Moves item `index` (-1: the current one) of `source` behind the current
// item of `target` with item data `data`; `text` gets its text.
bool MoveItemToList(TListBox* source, TListBox* target, int index, int data, std::string& text);
bool MoveItemToListKeepData(TListBox* source, TListBox* target, int index);

// Shortens `text` with a leading "..." to the window's client width (its
// font); with `setText` it becomes the window text. Returns the text shown:
// the caller's text when it fits, else a static text valid until the next
// shortened call.
const char* FitTextToWindow(TWindow* window, const std::string& text, bool setText);
// Centres the window on the parent's window rectangle (the screen without
// a parent), size and Z-order unchanged.
void CenterWindowOnParent(TWindow* window, TWindow* parent);
// The top-level window above `window` (the active window for null).
HWND GetTopLevelOwner(HWND window);
// The font record's defaults for a font of `points` (default face "Arial").
void InitChooseFontData(TChooseFontData& data, int points, bool scalableOnly, const char* face);
void InitChooseFontDataRaw(TChooseFontData& data, int points, bool scalableOnly, const char* face);
bool IsCtrlKeyDown();
bool IsShiftKeyDown();

// Control geometry and text measures (no caller).
bool GetStaticItemRect(TWindow* dialog, int id, RECT& rect);
bool GetDlgItemRectEx(TWindow* dialog, int id, RECT& rect, bool destroy);
bool GetDlgItemRectRaw(HWND dialog, int id, RECT& rect, bool destroy);
int GetTextWidth(TWindow* window, const char* text);
int GetLineHeight(TWindow* window);
int LinesToHeight(TWindow* window, int lines, int margin);
int HeightToLines(TWindow* window, int height, int margin);
int PointsToFontHeight(int tenthsOfPoint);
bool FitRectToBox(double width, double height, double boxWidth, double boxHeight, bool enlarge,
                  RECT& out);

// Keeps up to ten recent files (existing ones, most recent first, under
// FILE0 … FILE9) in a profile section; with `newFile` it moves or adds that
// file to the front. The window layer has no menu bars, so without
// `newFile` nothing is listed anywhere.
void UpdateRecentFileMenu(TWindow* application, int firstCommand, int position,
                          const char* profileFile, const char* section, const char* newFile);
