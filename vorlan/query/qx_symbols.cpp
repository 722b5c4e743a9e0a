// Symbol tables: hashed chains of symbols, with records and name copies in
// the table's segment stack.
#include <cstring>
#include <new>

#include "platform/kernel/text.h"
#include "vorlan/query/qx_expression.h"
#include "vorlan/query/qx_symbols.h"

namespace {

// Stores names in hashed chains and keeps a typed record behind each function, variable and field
// name. The Define methods pick the target table, check the name, then take the record, the name
// copy and the symbol from that table's allocator, and link the record into its list only when all
// three exist. Lookups compare the hash first and the text second. Pieces taken before a failure
// stay in the allocator until the table is destroyed.
template <typename Record>
Record* NewRecord(MemStack& allocator) {
  void* piece = allocator.Alloc(static_cast<int32_t>(sizeof(Record)));
  return piece != nullptr ? new (piece) Record{} : nullptr;
}

}  // namespace

QX_SymbolTable& QX_GlobalSymbols() {
  // Never destroyed: its variables serve every query up to the process end.
  static QX_SymbolTable* table = new QX_SymbolTable(256, 1024);
  return *table;
}

// The trailing () sets every bucket to null, which Find needs as the end of a chain.
QX_SymbolTable::QX_SymbolTable(int bucketCount, int segmentSize)
    : Buckets(new QX_Symbol*[bucketCount]()), BucketCount(bucketCount), Allocator(segmentSize, 0) {}

QX_SymbolTable::~QX_SymbolTable() {
  // Values are separate heap objects, unlike the entries that point to them, so they must be
  // deleted while the entries can still be walked, before FreeAll.
  for (QX_VariableEntry* variable = Variables; variable != nullptr; variable = variable->Next) {
    delete variable->Value;
    variable->Value = nullptr;
  }
  Functions = nullptr;
  Variables = nullptr;
  Fields = nullptr;
  FunctionCount = VariableCount = FieldCount = SymbolCount = 0;
  delete[] Buckets;
  Allocator.FreeAll();
}

// "A" gives 65 * 21163 = 1375595, which falls into bucket 107 of 256. The signed char step fixes
// the result for bytes above 127 whatever the platform's plain char is: 0xE4 counts as -28. An
// empty name gives 0.
uint32_t QX_SymbolTable::Hash(const char* name) {
  uint32_t hash = 0;
  for (const char* c = name; *c != '\0'; ++c)
    hash =
        (hash + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)))) * 21163u;
  return hash;
}

QX_SymbolTable& QX_SymbolTable::Target(bool global) { return global ? QX_GlobalSymbols() : *this; }

QX_Symbol* QX_SymbolTable::Find(const char* name, uint32_t hash) const {
  for (QX_Symbol* symbol = Buckets[hash & static_cast<uint32_t>(BucketCount - 1)];
       symbol != nullptr; symbol = symbol->Next)
    if (symbol->Hash == hash && lstrcmpA(symbol->Name, name) == 0) return symbol;
  return nullptr;
}

QX_Symbol* QX_SymbolTable::LookupOwn(const char* name) const { return Find(name, Hash(name)); }

// One hash serves both tables, since Find applies each table's own bucket mask. The own table
// comes first, so its names hide global ones.
QX_Symbol* QX_SymbolTable::Lookup(const char* name) const {
  const uint32_t hash = Hash(name);
  if (QX_Symbol* symbol = Find(name, hash)) return symbol;
  const QX_SymbolTable& global = QX_GlobalSymbols();
  return &global != this ? global.Find(name, hash) : nullptr;
}

QX_Symbol* QX_SymbolTable::AddSymbol(const char* name, bool global, int code, void* payload) {
  QX_SymbolTable& table = Target(global);
  const uint32_t hash = Hash(name);
  // The existing symbol keeps its code and payload and the new payload is dropped, so the Define
  // methods check the name before they come here.
  if (QX_Symbol* existing = table.Find(name, hash)) return existing;
  auto* symbol = NewRecord<QX_Symbol>(table.Allocator);
  if (symbol == nullptr) return nullptr;
  QX_Symbol*& head = table.Buckets[hash & static_cast<uint32_t>(table.BucketCount - 1)];
  *symbol = QX_Symbol{head, hash, static_cast<uint16_t>(code), name, payload};
  head = symbol;
  ++table.SymbolCount;
  return symbol;
}

const char* QX_SymbolTable::CopyName(const char* name) {
  const size_t length = std::strlen(name);
  if (length > 0x7fff0000u) return nullptr;
  // Rounds the size with its terminator up to a multiple of 4: "abc" takes 4 bytes, "abcd" takes
  // 8. The length limit above keeps the result within int32_t.
  const int32_t size = static_cast<int32_t>((length + 1 + 3) & ~static_cast<size_t>(3));
  auto* copy = static_cast<char*>(Allocator.Alloc(size));
  if (copy != nullptr) std::memcpy(copy, name, length + 1);
  return copy;
}

QX_Message QX_SymbolTable::DefineFunction(const char* name, bool global,
                                          QX_FunctionCallback callback, void* userData,
                                          int argumentCount) {
  QX_SymbolTable& table = Target(global);
  if (table.Lookup(name) != nullptr) return QX_ErrDefs::AlreadyDefined;
  if (argumentCount < 0 || argumentCount > 6 || callback == nullptr) return QX_ErrDefs::NoMemory;
  auto* entry = NewRecord<QX_FunctionEntry>(table.Allocator);
  const char* copy = entry != nullptr ? table.CopyName(name) : nullptr;
  // The target is already resolved, hence false here. The symbol keeps the pointer it is given, so
  // it must get the copy and not the caller's text.
  if (copy == nullptr || table.AddSymbol(copy, false, QX_TokenFunction, entry) == nullptr)
    return QX_ErrDefs::NoMemory;
  *entry = QX_FunctionEntry{table.Functions, copy, callback, userData, argumentCount};
  table.Functions = entry;
  ++table.FunctionCount;
  return nullptr;
}

QX_Message QX_SymbolTable::DefineVariable(const char* name, bool global, QX_Expression* value,
                                          QX_VariableEntry** entryOut) {
  QX_SymbolTable& table = Target(global);
  // Only the target table is searched, so a query can define a variable whose name also exists
  // globally.
  if (QX_Symbol* symbol = table.LookupOwn(name)) {
    if (symbol->Code != QX_TokenVariable) {
      delete value;
      return QX_ErrDefs::VariableNameExpected;
    }
    auto* entry = static_cast<QX_VariableEntry*>(symbol->Payload);
    // The entry keeps its address and only its value changes, so pointers to the entry stay valid.
    // The new value must not be the object already held, which is deleted here.
    delete entry->Value;
    entry->Value = value;
    if (entryOut != nullptr) *entryOut = entry;
    return nullptr;
  }
  auto* entry = NewRecord<QX_VariableEntry>(table.Allocator);
  const char* copy = entry != nullptr ? table.CopyName(name) : nullptr;
  if (copy == nullptr || table.AddSymbol(copy, false, QX_TokenVariable, entry) == nullptr) {
    delete value;
    return QX_ErrDefs::NoMemory;
  }
  *entry = QX_VariableEntry{table.Variables, copy, value};
  table.Variables = entry;
  ++table.VariableCount;
  if (entryOut != nullptr) *entryOut = entry;
  return nullptr;
}

QX_Message QX_SymbolTable::DefineField(const char* name, bool global, int index) {
  QX_SymbolTable& table = Target(global);
  if (table.LookupOwn(name) != nullptr) return QX_ErrDefs::AlreadyDefined;
  // A global variable does not take the name from the field: a declaration
  // of an earlier query would otherwise hide the field from every later one.
  QX_SymbolTable& globals = QX_GlobalSymbols();
  if (&globals != &table) {
    const QX_Symbol* symbol = globals.LookupOwn(name);
    if (symbol != nullptr && symbol->Code != QX_TokenVariable) return QX_ErrDefs::AlreadyDefined;
  }
  // Checked after the name, so a known name with a bad index reports AlreadyDefined. The upper
  // limit keeps every index below QX_TokenField.
  if (index < 0 || index > 4095) return QX_ErrDefs::IllegalFieldIndex;
  auto* entry = NewRecord<QX_FieldEntry>(table.Allocator);
  const char* copy = entry != nullptr ? table.CopyName(name) : nullptr;
  if (copy == nullptr || table.AddSymbol(copy, false, QX_TokenField, entry) == nullptr)
    return QX_ErrDefs::NoMemory;
  *entry = QX_FieldEntry{table.Fields, copy, index};
  table.Fields = entry;
  ++table.FieldCount;
  return nullptr;
}
