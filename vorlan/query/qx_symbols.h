// Symbol tables: every name of the language (keyword, function, variable,
// field) is a symbol. Each query has its own table; the global table holds
// the keywords and the global variables and is searched after it. Entries,
// records and name copies live in the table's MemStack and go with it.
// Not thread-safe.
#pragma once

#include <cstdint>

#include "vorlan/query/qx_errdefs.h"
#include "vorlan/srcpool/memstack.h"

class QX_Expression;

// A function the language calls: result receives a text that stays valid
// until the next call of a function of the same query (or stays null for
// the empty text); the argument texts beyond the function's count are null.
// A message stops the evaluation.
using QX_FunctionCallback = QX_Message (*)(char*& result, void* userData, const char* argument1,
                                           const char* argument2, const char* argument3,
                                           const char* argument4, const char* argument5,
                                           const char* argument6);

enum : int {
  QX_TokenField = 4096,
  QX_TokenFunction = 8192,
  QX_TokenVariable = 16384,
};

struct QX_Symbol {
  QX_Symbol* Next;
  uint32_t Hash;
  uint16_t Code;     // keyword code, or field, function or variable
  const char* Name;  // the record's copy, or a keyword text of the library run
  void* Payload;     // the record; null for keywords
};

struct QX_FunctionEntry {
  QX_FunctionEntry* Next;
  const char* Name;
  QX_FunctionCallback Callback;
  void* UserData;
  int ArgumentCount;  // 0 to 6
};

struct QX_VariableEntry {
  QX_VariableEntry* Next;
  const char* Name;
  QX_Expression* Value;  // a QX_StrExpr or QX_NumExpr, owned
};

struct QX_FieldEntry {
  QX_FieldEntry* Next;
  const char* Name;
  int Index;  // 0 to 4095
};

class QX_SymbolTable {
 public:
  // bucketCount must be a power of two.
  QX_SymbolTable(int bucketCount, int segmentSize);
  // Destroys the values of the variables and frees every entry at once.
  ~QX_SymbolTable();
  QX_SymbolTable(const QX_SymbolTable&) = delete;
  QX_SymbolTable& operator=(const QX_SymbolTable&) = delete;

  // The hash of a name: each byte added as a signed char, times 21163,
  // in 32-bit unsigned arithmetic.
  static uint32_t Hash(const char* name);

  // This table's symbol of the name, then the global table's; null if none.
  QX_Symbol* Lookup(const char* name) const;
  // This table's symbol only.
  QX_Symbol* LookupOwn(const char* name) const;
  // Enters a symbol (into the global table when global is set); an existing
  // symbol of the name is returned unchanged. The name is not copied. Null
  // when no memory is left.
  QX_Symbol* AddSymbol(const char* name, bool global, int code, void* payload);

  // "Identifier ist bereits definiert" when the name is known here or
  // globally; argumentCount 0 to 6.
  QX_Message DefineFunction(const char* name, bool global, QX_FunctionCallback callback,
                            void* userData, int argumentCount);
  // Defines or redefines a variable of the table (or the global table); the
  // table owns value from now on, also when the definition fails. A name
  // that is something else in that table gives "Variablen-Name erwartet".
  QX_Message DefineVariable(const char* name, bool global, QX_Expression* value,
                            QX_VariableEntry** entry);
  // A field name for index 0 to 4095. Refused ("Identifier ist bereits
  // definiert") by any name of the table and by keywords and functions of
  // the global table; a global variable of the name is hidden in this
  // table's query.
  QX_Message DefineField(const char* name, bool global, int index);

  int GetSymbolCount() const { return SymbolCount; }
  int GetBucketCount() const { return BucketCount; }
  int GetFunctionCount() const { return FunctionCount; }
  int GetVariableCount() const { return VariableCount; }
  int GetFieldCount() const { return FieldCount; }
  QX_VariableEntry* GetVariables() const { return Variables; }
  QX_FieldEntry* GetFields() const { return Fields; }
  QX_FunctionEntry* GetFunctions() const { return Functions; }

 private:
  QX_SymbolTable& Target(bool global);
  QX_Symbol* Find(const char* name, uint32_t hash) const;
  const char* CopyName(const char* name);

  QX_Symbol** Buckets;
  int BucketCount;
  int SymbolCount = 0;
  QX_FunctionEntry* Functions = nullptr;
  int FunctionCount = 0;
  QX_VariableEntry* Variables = nullptr;
  int VariableCount = 0;
  QX_FieldEntry* Fields = nullptr;
  int FieldCount = 0;
  MemStack Allocator;
};

// The global table (256 buckets), made on first use and kept for the
// process run: its keywords and variables serve every query.
QX_SymbolTable& QX_GlobalSymbols();
