// Chains of link fields between databases.
#include "vorlan/engine/links.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/kernel/text.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/datatype.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/number_text.h"
#include "vorlan/engine/pool.h"
#include "vorlan/engine/text_compare.h"

namespace {

// Follows link fields from database to database until a field that is no link. CollectCrossTables
// records each hop as a database and a field index; ResolveChain accepts the result when it is a
// single unbroken chain, and the display and value class functions work from its last pair.
// Databases not yet in the pool are reached through OpenLinkTarget, which refuses import names and
// anything but regular files before it calls the hook. g_resolveLocal is shared by all
// resolutions.
bool g_resolveLocal = false;

// The path is converted from ANSI to UTF-8 for stat. A conversion that gives an empty text counts
// as no file.
bool IsRegularFile(const std::string& path) {
  struct stat status {};
  const std::string native = Utf8FromAnsi(path);
  return !native.empty() && stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Blanks are trimmed first, so a name such as "a.imp " is recognised too.
bool EndsWithImport(const std::string& path) {
  const std::string trimmed = dbengine::TrimBlanks(path);
  if (trimmed.size() < 4) return false;
  return dbengine::CompareTextNoCase(trimmed.c_str() + trimmed.size() - 4, ".imp") == 0;
}

bool IsLinkField(const TDBFieldInfo* field) {
  return field != nullptr && field->type.dataType == kDataTypeLink &&
         !field->type.linkDatabase.empty() && !field->type.linkDisplayField.empty();
}

// At depth 1 the failing link has no chain yet, so nothing is marked: the missing checker itself
// tells ResolveChain of the failure.
void MarkBroken(TDBRecursChecker* chain, int depth) {
  if (chain != nullptr && depth > 1) chain->broken = 1;
}

// The address is tried first; a field object that is not the database's own, such as a copy, is
// looked up by name.
int IndexOfField(TDBManager& database, const TDBFieldInfo& field) {
  for (int i = 0; i < database.GetFieldCount(); ++i) {
    if (database.GetField(i) == &field) return i;
  }
  return database.GetFieldIndex(field.name.c_str(), false);
}

// The chain of one link field, null when it does not resolve.
std::unique_ptr<TDBRecursChecker> ResolveChain(TDBManager& database, int fieldIndex) {
  TDBRecursCheckerList checkers;
  CollectCrossTables(&database, checkers, fieldIndex, nullptr, 0);
  // No checker at all means that the field is no link or that its first hop failed; broken means
  // that a later hop failed.
  if (checkers.size() != 1 || checkers[0]->broken != 0 || checkers[0]->databases.size() < 2) {
    return nullptr;
  }
  return std::move(checkers[0]);
}

}  // namespace

void SetTryResolveReferencesLocal(bool local) { g_resolveLocal = local; }
bool GetTryResolveReferencesLocal() { return g_resolveLocal; }

TDBManager* OpenLinkTarget(const std::string& path, bool search, const std::string& folder,
                           bool readOnly) {
  if (path.empty() || EndsWithImport(path)) return nullptr;
  // The pool is asked before the disk, so a database already open is returned without a file
  // check. The import test comes before both and holds for open ones as well.
  if (TDBManager* open = DatabasePool().FindByName(path.c_str())) return open;
  if (!IsRegularFile(path)) return nullptr;
  const auto& open = EngineHooks().openLinkTarget;
  return open ? open(path, search, folder, readOnly) : nullptr;
}

void CollectCrossTables(TDBManager* database, TDBRecursCheckerList& checkers, int fieldIndex,
                        TDBRecursChecker* chain, int depth) {
  ++depth;
  if (database == nullptr) {
    MarkBroken(chain, depth);
    return;
  }
  const int first = fieldIndex < 0 ? 0 : fieldIndex;
  const int last = fieldIndex < 0 ? database->GetFieldCount() - 1 : fieldIndex;
  for (int index = first; index <= last; ++index) {
    TDBFieldInfo* field = database->GetField(index);
    if (!IsLinkField(field)) continue;
    // Bit 0 of the field's option bits asks for the local search for this field alone; the
    // process-wide switch asks for it for all.
    const bool local = g_resolveLocal || (field->type.optionBits & 1) != 0;
    std::string folder;
    const bool hasFolder = GetFolderPart(database->path, folder);
    TDBManager* linked = nullptr;
    if (local && hasFolder) {
      std::string name;
      if (GetFileNamePart(field->type.linkDatabase, name)) {
        const std::string localPath = folder + name;
        TDBManager* open = DatabasePool().FindByName(localPath.c_str());
        if (open != nullptr || (!EndsWithImport(localPath) && IsRegularFile(localPath))) {
          // Changes the field itself, so the OpenLinkTarget call below and later resolutions use
          // the file beside the referencing database. When that file is not open yet, linked stays
          // null here and the call below opens it.
          field->type.linkDatabase = localPath;
          linked = open;
        }
      }
    }
    if (linked == nullptr) {
      linked = OpenLinkTarget(field->type.linkDatabase, local, hasFolder ? folder : std::string(),
                              database->readOnly != 0);
    }
    if (linked == nullptr) {
      MarkBroken(chain, depth);
      continue;
    }
    // A chain A, B whose next target is A again ends here as broken. As the top call has no chain
    // yet, a field linking into its own database passes once and gives the chain A, A.
    if (chain != nullptr && std::find(chain->databases.begin(), chain->databases.end(), linked) !=
                                chain->databases.end()) {
      MarkBroken(chain, depth);
      continue;
    }
    const int display = linked->GetFieldIndex(field->type.linkDisplayField.c_str(), false);
    if (display < 0) {
      MarkBroken(chain, depth);
      continue;
    }
    TDBRecursChecker* current = chain;
    // A checker is made once target and display field are both found, so a top-level link that
    // fails leaves none. The raw pointer stays valid when the list grows, because the list moves
    // the owning pointers and not the checkers.
    if (chain == nullptr || depth == 1) {
      auto checker = std::make_unique<TDBRecursChecker>();
      checker->databases.push_back(database);
      checker->fieldIndexes.push_back(index);
      current = checker.get();
      checkers.push_back(std::move(checker));
    }
    current->databases.push_back(linked);
    current->fieldIndexes.push_back(display);
    // Passing the one display field keeps the chain from branching. The recursion ends at a field
    // that is no link, with the chain intact, and the cycle test above bounds its length.
    CollectCrossTables(linked, checkers, display, current, depth);
  }
}

// Both outputs are null unless the result is true. They point at the database and field
// themselves, so they remain usable after the chain is deleted.
bool TDBManager::GetCrossTable(int fieldIndex, TDBManager*& database, TDBFieldInfo*& field) {
  database = nullptr;
  field = nullptr;
  const TDBFieldInfo* own = GetField(fieldIndex);
  if (own == nullptr || own->type.dataType != kDataTypeLink) return false;
  std::unique_ptr<TDBRecursChecker> chain = ResolveChain(*this, fieldIndex);
  if (chain == nullptr) return false;
  database = chain->databases.back();
  field = database->GetField(chain->fieldIndexes.back());
  return true;
}

// The chain holds plain database pointers, so the resolver must not outlive the databases it
// reached.
TDBLinkResolver::TDBLinkResolver(TDBManager& database, const TDBFieldInfo& field)
    : chain_(ResolveChain(database, IndexOfField(database, field))) {}

TDBLinkResolver::~TDBLinkResolver() = default;

std::string TDBLinkResolver::Display(const std::string& stored) const {
  if (chain_ == nullptr) return std::string();
  std::string value = stored;
  const size_t count = chain_->databases.size();
  for (size_t i = 1; i < count; ++i) {
    TDBManager* linked = chain_->databases[i];
    const TDBFieldInfo* next = linked->GetField(chain_->fieldIndexes[i]);
    // The value of one hop, read as a number, is the key for the next. With the chain A, B, C and
    // a stored "12", B is asked for 12 and may give "7"; C is then asked for 7, and its text is
    // the value to show.
    const std::string* found = linked->GetFieldValue(dbengine::ParseInteger(value.c_str()), next);
    if (found == nullptr) return std::string();
    value = *found;
  }
  TDBManager* last = chain_->databases.back();
  const TDBFieldInfo* lastField = last->GetField(chain_->fieldIndexes.back());
  // A last field of link type is one without a target database or display field, where the chain
  // stopped; its stored text is returned unformatted.
  if (lastField == nullptr || lastField->type.dataType == kDataTypeLink) return value;
  std::string shown;
  TDataTypeInfo::CreateDisplayString(lastField, value.c_str(), shown, true, false, last);
  return shown;
}

std::string DisplayLinkValue(const TDBFieldInfo& field, const std::string& stored,
                             TDBManager& database) {
  return TDBLinkResolver(database, field).Display(stored);
}

int GetLinkValueClass(const TDBFieldInfo& field, TDBManager& database) {
  std::unique_ptr<TDBRecursChecker> chain = ResolveChain(database, IndexOfField(database, field));
  if (chain == nullptr) return 0;
  TDBManager* last = chain->databases.back();
  return TDataTypeInfo::GetValueClass(last->GetField(chain->fieldIndexes.back()), last);
}
