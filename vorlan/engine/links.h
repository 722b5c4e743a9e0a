// Linked databases: a field of type 7 names another database file and a
// display field there, which may itself be a link. These functions follow
// such chains, stop at cycles, and open the databases they reach; those
// stay in the pool of open databases. Caller's thread only.
//
// Link targets come from database files of any origin, so resolving a
// link never creates a file and never runs an import: a target that is
// neither open in the pool nor an existing regular file, or whose name ends
// in ".imp", breaks the chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDBManager;
class TDBFieldInfo;

// One chain of references: the referencing database first, then every
// database reached, with the field followed in each.
struct TDBRecursChecker {
  std::vector<TDBManager*> databases;
  std::vector<int32_t> fieldIndexes;
  uint8_t broken = 0;  // a cycle, a target that cannot be opened, a missing field
};

typedef std::vector<std::unique_ptr<TDBRecursChecker>> TDBRecursCheckerList;

// Collects the chains of the link fields of database (fieldIndex -1: all,
// else that one). chain is the checker being extended (null at the top);
// depth counts the calls (0 at the top).
void CollectCrossTables(TDBManager* database, TDBRecursCheckerList& checkers, int fieldIndex,
                        TDBRecursChecker* chain, int depth);

// The process-wide switch of VORLAN_SetTryResolveDBReferencesLocal: look
// for every linked database beside the referencing one first.
void SetTryResolveReferencesLocal(bool local);
bool GetTryResolveReferencesLocal();

// The database of a link target, under the safe rules above: the pool's
// open database of that file name, or the open hook's result for an
// existing regular file that is no ".imp"; null otherwise.
TDBManager* OpenLinkTarget(const std::string& path, bool search, const std::string& folder,
                           bool readOnly);

// One link field's chain, resolved once, for showing many of its values.
class TDBLinkResolver {
 public:
  TDBLinkResolver(TDBManager& database, const TDBFieldInfo& field);
  ~TDBLinkResolver();
  // The display text of a stored value (see DisplayLinkValue).
  std::string Display(const std::string& stored) const;

 private:
  std::unique_ptr<TDBRecursChecker> chain_;
};

// The display text of a stored link value through the chain: empty when
// the chain is broken or a value on the way is missing.
std::string DisplayLinkValue(const TDBFieldInfo& field, const std::string& stored,
                             TDBManager& database);
// The value class of the final display field when the link resolves to
// another database, else 0.
int GetLinkValueClass(const TDBFieldInfo& field, TDBManager& database);
