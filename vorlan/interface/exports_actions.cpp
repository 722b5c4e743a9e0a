// VORLAN_ExecAction: a named settings set run as an action on entries.
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/kernel/memory.h"
#include "platform/kernel/text.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/interface/actions.h"
#include "vorlan/interface/interface.h"
#include "vorlan/interface/merge_document.h"
#include "vorlan/query/query_cache.h"
#include "vorlan/settings/embedded_settings.h"

namespace vorlan_interface {
namespace {

constexpr int kActionPrint = 2;
constexpr int kActionClipboard = 5;
constexpr int kActionFileExport = 7;
constexpr int kActionMail = 8;
constexpr int kActionPlugin = 11;
constexpr int kActionReplace = 10;
constexpr int kActionCalculation = 12;
constexpr int kActionMergePrint = 13;
constexpr int kActionMergeOpen = 14;

// The characters of a separator code; codes outside 0-5 count as a line
// break for the run (the stored set stays as it is).
std::string SeparatorText(int code) {
  switch (code) {
    case 1: return "\t";
    case 2: return " ";
    case 3: return ";";
    case 4: return ",";
    case 5: return "";
    // Code 0 is handled here together with the codes out of range.
    default: return "\r\n";
  }
}

// The first visible set of that name under the container's selector.
template <class T>
const T* FindSet(TBaseConfigClassContainer<T>& sets, const char* name) {
  const int index = sets.IndexOfName(name);
  return index < 0 ? nullptr : sets.EntryAt(index);
}

// Every tree entry of the main view, categories and records, in tree
// order, temporary entries left out.
std::vector<EntryId> MainViewEntries(TDBManager& database) {
  std::vector<EntryId> ids;
  TDBNodeManagerItem* view = database.GetView(0);
  if (!view) return ids;
  std::vector<TDBCategoryData*> entries;
  database.CollectEntries(&view->root, entries, 3, true, false, nullptr, false);
  for (const TDBCategoryData* entry : entries)
    if (entry && !entry->temporary) ids.push_back(entry->entryId);
  return ids;
}

// Ownership of the block decides the clean-up: once SetClipboardData succeeds the clipboard owns
// it and it must not be freed here; on each failure before that it is still ours.
bool PutClipboardText(const std::string& text) {
  // The clipboard requires movable memory, and CF_TEXT is read up to its terminator, hence the
  // extra byte.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!block) return false;
  char* bytes = static_cast<char*>(GlobalLock(block));
  if (!bytes) {
    GlobalFree(block);
    return false;
  }
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  if (!OpenClipboard(GetActiveWindow())) {
    GlobalFree(block);
    return false;
  }
  // Has to come between opening and setting: it drops the former contents, so no older format
  // stays beside the new text.
  EmptyClipboard();
  const bool set = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(block);
  return set;
}

int CopyToClipboard(TDBManager& database, TDBSettingsSets& settings, const char* name,
                    const std::vector<EntryId>& ids) {
  const TClipBoardData* set = FindSet(settings.ClipBoard, name);
  if (!set) {
    SetCode(11);
    return 0;
  }
  const std::string recordSeparator = SeparatorText(set->RecordSeparator);
  const std::string fieldSeparator = SeparatorText(set->FieldSeparator);
  const int names = set->Fields.GetCount();
  std::string text;
  // Only a starting capacity that saves regrowth; longer texts still fit.
  text.reserve(64000);
  std::string shown;
  int cancelled = 0;
  for (EntryId id : ids) {
    PeekAbortKey(&cancelled);
    // What was collected before the cancel still goes to the clipboard.
    if (cancelled) break;
    for (int n = 0; n < names; ++n) {
      const TDBFieldInfo* field = database.GetFieldByName(set->Fields.At(n).c_str());
      if (!field) continue;
      shown.clear();
      database.GetDisplayValue(id, field, false, shown, true, true);
      text += shown;
      // Separators stand between fields and not behind the last one, while the record separator
      // follows each record, the last included: two entries with ";" and a line break give "a;b",
      // break, "c;d", break.
      if (n + 1 < names) text += fieldSeparator;
    }
    text += recordSeparator;
  }
  PutClipboardText(text);
  return 1;
}

int ReplaceValues(VORLAN_DB db, TDBManager& database, TDBSettingsSets& settings, const char* name,
                  const std::vector<EntryId>& ids) {
  const TReplaceData* found = FindSet(settings.Replace, name);
  if (!found) {
    SetCode(11);
    return 0;
  }
  // A copy: the writes' events may reach the host, which may change sets.
  const TReplaceData set = *found;
  int cancelled = 0;
  for (EntryId id : ids) {
    PeekAbortKey(&cancelled);
    for (int n = 0; n < set.Fields.GetCount() && !cancelled; ++n) {
      const int index = database.GetFieldIndex(set.Fields.At(n).c_str(), false);
      // Names that match no field are skipped. The write goes through the exported function, with
      // the entry id and the field's index, not straight to the database object.
      if (index >= 0) VORLAN_SetData(db, index, set.ReplaceText.c_str(), id, 0, nullptr, nullptr);
      // Asked again after each field, so a cancel takes effect within an entry; values already
      // replaced stay replaced.
      PeekAbortKey(&cancelled);
    }
    if (cancelled) break;
  }
  return 1;
}

// The calculation set's script in script mode, with files and the
// clipboard reachable for this run only. A parse or evaluation error shows
// its box and ends the run with code 13.
int Calculate(TDBManager& database, TDBSettingsSets& settings, const char* name,
              const std::vector<EntryId>& given) {
  const TCalcData* found = FindSet(settings.Calc, name);
  if (!found) {
    SetCode(11);
    return 0;
  }
  // Copied because the script can run for long and the query is built from this text; the copy
  // stays the same whatever becomes of the container's entry.
  const TCalcData set = *found;
  QX_QueryCache query(&database, set.Script, true);
  // Set on this local query object, so the permission ends with it.
  query.allowExternalAccess = true;
  // StripQueryComments works in place, so it gets a string of its own and set.Script stays whole.
  std::string stripped = set.Script;
  StripQueryComments(stripped, nullptr);
  // Compile returns null on success and otherwise the message that is shown.
  if (QX_Message error = query.Compile(stripped.c_str())) {
    const std::string text = std::string("Parserfehler: ") + error;
    // May be null, in which case the caption shows empty quotes.
    const char* token = query.GetErrorToken();
    const std::string caption = std::string("Zeichenkette: '") + (token ? token : "") + "'";
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
    SetCode(13);
    return 0;
  }
  // Bit 1 of the flags makes the run ignore the caller's ids and cover the whole main view,
  // records and categories.
  const std::vector<EntryId> ids = (set.Flags & 1) ? MainViewEntries(database) : given;
  for (EntryId id : ids) {
    // A script that yields false for an entry is a normal outcome; only false together with
    // compileError is a failure. Entries evaluated before it are not rolled back.
    if (!query.Matches(id) && query.compileError) {
      const std::string text = std::string("Auswertungsfehler: ") + query.compileError;
      MessageBoxA(nullptr, text.c_str(), EngineProductCaption().c_str(), MB_ICONINFORMATION);
      SetCode(13);
      return 0;
    }
  }
  return 1;
}

// One document per entry in the working folder ("[n]" before the
// template's file name for two entries or more), handed to the printer or
// opener as a data file. A document that cannot be written is not handed
// on; the run then ends with code 26.
int MergeAndHandOn(TDBManager& database, const char* templatePath, bool print,
                   const std::vector<EntryId>& ids) {
  std::string text;
  // The template is read once here and its text reused for each entry.
  if (!IsRegularFile(templatePath) || !LoadTextFile(templatePath, text)) {
    SetCode(11);
    return 0;
  }
  // Emptiness depends only on the working folder and the template's file name, so one test with
  // position 0 answers for the whole run before any document is written.
  if (MergedDocumentPath(templatePath, false, 0).empty()) {
    SetCode(26);
    return 0;
  }
  bool failed = false;
  for (size_t n = 0; n < ids.size(); ++n) {
    // With two entries "letter.rtf" becomes "[1]letter.rtf" and "[2]letter.rtf", so the second
    // does not replace the first; a single entry keeps the plain name.
    const std::string output = MergedDocumentPath(templatePath, ids.size() >= 2, n);
    if (!MergeDocument(&database, ids[n], templatePath, text, output.c_str())) {
      // The run goes on, so one failure does not keep the other documents from the printer or
      // opener; the code is set after the loop.
      failed = true;
      continue;
    }
    ShellExecuteA(nullptr, print ? "print" : "open", output.c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  if (failed) {
    SetCode(26);
    return 0;
  }
  return 1;
}

// The set's export definition as a private temporary file, handed to
// VORLAN_Export with the tree columns and kept out of the recent files;
// closed, blanked and deleted afterwards.
int ExportToFile(VORLAN_DB db, TDBSettingsSets& settings, const char* name, int count, int* ids) {
  const TFileExpData* found = FindSet(settings.FileExport, name);
  if (!found) {
    SetCode(11);
    return 0;
  }
  const TExportDefinition definition = found->Definition;
  char path[MAX_PATH] = {};
  if (!CreateTempFileName(path, "tmp")) {
    SetCode(26);
    return 0;
  }
  bool written = false;
  {
    // The inner block ends the file object before VORLAN_Export opens the same path.
    TFileEx file;
    if (file.Open(path, FILEEX_WRITE | FILEEX_TRUNCATE)) {
      written = definition.WriteTo(file);
      // Close stands first so that it runs even after a failed WriteTo; with the operands swapped,
      // && would skip it.
      written = file.Close() && written;
    }
  }
  if (!written) {
    SecureDeleteFile(path);
    SetCode(26);
    return 0;
  }
  // count and ids go through as the host gave them, so the export itself decides what an empty
  // list means.
  const int result =
      VORLAN_Export(db, path, nullptr, nullptr, 0, 0x4800, count, ids, 0, nullptr, nullptr, nullptr);
  SecureDeleteFile(path);
  return result;
}

}  // namespace

bool IsRegularFile(const char* path) {
  struct stat status {};
  // Null and empty paths are ruled out before the conversion, which needs a string. stat follows
  // links, so a link to a regular file passes.
  return path && *path && stat(NativePathFromAnsi(path).c_str(), &status) == 0 &&
         S_ISREG(status.st_mode);
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // "a/b\c.txt" gives "c.txt"; a path that ends in a separator gives an empty name, which
  // MergedDocumentPath refuses.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MergedDocumentPath(const std::string& templatePath, bool numbered, size_t position) {
  const std::string fileName = FileNamePart(templatePath);
  const std::string& folder = WorkingFolder();
  if (folder.empty() || fileName.empty()) return std::string();
  // The parts are joined as they are, so the working folder has to end with a separator. Position
  // 0 gives "[1]".
  return folder + (numbered ? "[" + std::to_string(position + 1) + "]" : std::string()) + fileName;
}

}  // namespace vorlan_interface

using namespace vorlan_interface;

// Checks the handle and the list, settles which entries are meant and passes them to one action.
// name is the name of a settings set for most actions, but a file path for the plug-in and the two
// merge actions.
VORLAN_EXPORT int VORLAN_ExecAction(VORLAN_DB db, intptr_t user1, intptr_t user2, int action, const char* name,
                                    int count, int* ids) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    // Tested before ids is used as a range below, where a negative count or a null pointer with a
    // positive count would read stray memory.
    if (database && (count < 0 || (count > 0 && !ids))) {
      SetCode(11);
      database = nullptr;
    }
    if (!database) {
      DebugTrace("Error in VORLAN_ExecAction: ID=%d", State().lastErrorCode);
      return 0;
    }
    // Printing takes the raw count and ids and leaves before the entry list is built.
    if (action == kActionPrint) return VORLAN_PrintTable(db, name, nullptr, nullptr, count, ids, -1);
    std::vector<EntryId> entries;
    // Null ids with count 0 mean the whole main view; a non-null pointer with count 0 means an
    // empty list, and the action runs on nothing.
    if (count == 0 && !ids) entries = MainViewEntries(*database);
    else entries.assign(ids, ids + count);
    // May be null. Each action that needs a set tests it for itself, so the plug-in and merge
    // actions also run without settings.
    TDBSettingsSets* settings = SettingsOf(*database);
    int result = 1;
    switch (action) {
      case kActionFileExport:
        if (!settings) {
          SetCode(11);
          result = 0;
        } else {
          result = ExportToFile(db, *settings, name, count, ids);
        }
        break;
      case kActionMail:
        if (!settings) {
          SetCode(11);
          result = 0;
        } else {
          result = SendMails(*database, *settings, name, entries);
        }
        break;
      case kActionPlugin:
        result = HandToPlugin(*database, user1, user2, name, entries);
        break;
      case kActionClipboard:
      case kActionReplace:
      case kActionCalculation:
        if (!settings) {
          SetCode(11);
          result = 0;
        } else if (action == kActionCalculation) {
          result = Calculate(*database, *settings, name, entries);
        } else if (action == kActionClipboard) {
          result = CopyToClipboard(*database, *settings, name, entries);
        } else {
          result = ReplaceValues(db, *database, *settings, name, entries);
        }
        break;
      case kActionMergePrint:
      case kActionMergeOpen:
        result = MergeAndHandOn(*database, name, action == kActionMergePrint, entries);
        break;
      // An action number without a case does nothing and returns 1.
      default:
        break;
    }
    // Tests the code and not the result, so the trace also covers an action that returned 1 but
    // left a code.
    if (State().lastErrorCode != 0)
      DebugTrace("Error in VORLAN_ExecAction: ID=%d", State().lastErrorCode);
    return result;
  });
}
