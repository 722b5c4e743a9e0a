// Field-name lists of the settings entries and their stored form: an int32
// count, then that many serialised strings.
#pragma once

#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"

// A TUSStrings that refuses duplicates, also in its copies (a plain
// TUSStrings copy allows them).
class TFieldNameList : public TUSStrings {
 public:
  TFieldNameList() : TUSStrings(false) {}
  TFieldNameList(const TFieldNameList& other) : TUSStrings(false) { TUSStrings::operator=(other); }
  TFieldNameList& operator=(const TFieldNameList& other) {
    if (this != &other) TUSStrings::operator=(other);
    return *this;
  }
};

// Empties list, reads the count and the strings, adding each (a list that
// refuses duplicates keeps a repeated name once). A negative count, or one
// that the rest of the file cannot hold, fails like a short read (the
// file's exception) before anything is added.
void BaseFileReadStringList(TUSStrings& list, TBaseFile& file);
// Writes the count and every string; the file's exception on a short write.
void BaseFileWriteStringList(const TUSStrings& list, TBaseFile& file);

// The same inside a record being read or assembled.
class TRecordReader;
class TRecordWriter;
void ReadStringList(TUSStrings& list, TRecordReader& record);
void AppendStringList(const TUSStrings& list, TRecordWriter& record);
