// The settings of the batch import and their file (".batch_imp").
//
// File layout (little-endian; a text is an int32 length and that many
// bytes): int8 method (1 by IDs, 0 by file names), int8 underscores, the
// source and target definition paths, the source and target data folders,
// the source and target ID fields, then int32 n and n field names, int32 m
// and m int16 SQL types, int32 k and k content texts. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/mfc_string.h"

namespace kelmora {

// A field of the batch output: its name, ODBC SQL type and the content
// written when neither file has it.
struct CBatchField {
  CString m_Name;
  int16_t m_Type = 12;
  CString m_Content;
};

struct CBatchSettings {
  bool m_ByIds = true;
  bool m_Underscores = false;
  CString m_SourceDefinition, m_TargetDefinition;
  CString m_SourceFolder, m_TargetFolder;
  CString m_SourceIdField, m_TargetIdField;
  std::vector<CBatchField> m_Fields;
};

// The bytes of a settings file.
std::string EncodeBatchSettings(const CBatchSettings& settings);
// Parses the bytes of a settings file; false (settings unchanged) when they
// end early or a count or length is negative or reaches past the end. A
// type or content missing for a name gives type 12 or the empty content.
bool DecodeBatchSettings(const std::string& bytes, CBatchSettings& settings);

// Reads the file at path; false when it cannot be read or is damaged.
bool ReadBatchSettings(const CString& path, CBatchSettings& settings);
// Writes the file beside path, synced, and renames it over path through
// the replaceable file calls (TargetFiles): the path holds the old or the
// new file. False when any call failed (nothing left beside it).
bool WriteBatchSettings(const CString& path, const CBatchSettings& settings);

// Writes bytes to path in the same crash-safe way.
bool ReplaceFileContents(const CString& path, const std::string& bytes);

}  // namespace kelmora
