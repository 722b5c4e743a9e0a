// The settings entries of the six kinds (clipboard, field configuration,
// file export, e-mail, replace, calculation): a common header and the
// kind's fields, each stored as one entry record:
//   "YMRA" (0x41524D59), int32 Version, int32 HeaderVersion (2), int32 Tag,
//   Name, Description, int32 Extra, then the kind's part
// (little-endian; a string is an int32 length and its bytes; a field list
// an int32 count and that many strings). Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/settings/string_lists.h"

class TRecordReader;
class TRecordWriter;

constexpr uint32_t kConfigEntryMarker = 0x41524D59;

// The header every entry kind shares.
struct TConfigEntryHeader {
  int32_t Version;            // record version of the kind
  std::string Name;           // key in the container
  std::string Description;    // shown on the settings list page
  int32_t Tag = -1;           // selector it is visible under; -1 every one
  int32_t HeaderVersion = 2;  // written 2
  int32_t Extra = 0;          // stored and copied only

 protected:
  explicit TConfigEntryHeader(int32_t version) : Version(version) {}
  // Reads marker, version and header; false for a wrong marker or a
  // version above highest. Throws the file's exception on a short read.
  bool ReadHeader(TRecordReader& record, int32_t highest);
  // Sets Version to current and HeaderVersion to 2, appends them.
  void AppendHeader(TRecordWriter& record, int32_t current);
};

// The whole content of an export definition file, kept as opaque bytes.
class TExportDefinition {
 public:
  int32_t GetSize() const { return static_cast<int32_t>(Bytes.size()); }
  // The bytes, null when there are none.
  const uint8_t* GetData() const { return Bytes.empty() ? nullptr : Bytes.data(); }
  void Assign(const void* data, int32_t size);
  void Clear() { Bytes.clear(); }
  bool operator==(const TExportDefinition& other) const { return Bytes == other.Bytes; }

  // Takes the bytes from the file's position to its end. They are read into
  // a new buffer, which replaces the definition only when the read
  // succeeded; false (definition unchanged) when it failed.
  bool ReadFrom(TBaseFile& file);
  // Writes the bytes; true when there are none or all were written, false
  // when the write threw.
  bool WriteTo(TBaseFile& file) const;

  // The record part: int32 size, then the bytes. A negative size or one
  // beyond the rest of the file fails like a short read before anything is
  // allocated; the definition is then unchanged.
  void ReadRecord(TRecordReader& record);
  void AppendRecord(TRecordWriter& record) const;

 private:
  std::vector<uint8_t> Bytes;
};

// Each kind: its current (and highest readable) record version, its
// OptionKind, the file filter of its settings files, the defaults, and the
// record reader (false for a wrong marker or a newer version; short reads
// throw) and writer (sets the versions to the current ones).

struct TClipBoardData : TConfigEntryHeader {
  static constexpr int32_t kCurrentVersion = 2;
  static constexpr int kOptionKind = 5;
  static constexpr const char* kFileFilter = "Clipboard-Einstellung (*.clip)|*.clip|";
  TClipBoardData() : TConfigEntryHeader(kCurrentVersion) {}

  TFieldNameList Fields;
  uint8_t RecordSeparator = 0;  // 0 CR LF, 1 tab, 2 blank, 3 ";", 4 ",", 5 none
  uint8_t FieldSeparator = 0;

  bool Read(TBaseFile& file);
  void Write(TBaseFile& file);
  bool Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};

struct TDBFieldConfigData : TConfigEntryHeader {
  static constexpr int32_t kCurrentVersion = 2;
  static constexpr int kOptionKind = 6;
  static constexpr const char* kFileFilter = "Ansichts-Einstellung (*.view)|*.view|";
  TDBFieldConfigData() : TConfigEntryHeader(kCurrentVersion) {}

  TFieldNameList Fields;

  bool Read(TBaseFile& file);
  void Write(TBaseFile& file);
  bool Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};

struct TFileExpData : TConfigEntryHeader {
  static constexpr int32_t kCurrentVersion = 1;
  static constexpr int kOptionKind = 7;
  static constexpr const char* kFileFilter = "Export-Einstellung (*.export)|*.export|";
  TFileExpData() : TConfigEntryHeader(kCurrentVersion) {}

  TExportDefinition Definition;

  bool Read(TBaseFile& file);
  void Write(TBaseFile& file);
  bool Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};

// Flags of TEmailData.
enum : int32_t { kEmailSpool = 1, kEmailAttachment = 2, kEmailTemplate = 4 };

struct TEmailData : TConfigEntryHeader {
  static constexpr int32_t kCurrentVersion = 2;
  static constexpr int kOptionKind = 8;
  static constexpr const char* kFileFilter = "Email-Einstellung (*.email)|*.email|";
  TEmailData() : TConfigEntryHeader(kCurrentVersion) {}

  TFieldNameList Fields;  // not stored in version 1
  std::string Subject;
  std::string Message;
  std::string Attachment;
  int32_t Flags = 0;

  bool Read(TBaseFile& file);
  void Write(TBaseFile& file);
  bool Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};

struct TReplaceData : TConfigEntryHeader {
  static constexpr int32_t kCurrentVersion = 1;
  static constexpr int kOptionKind = 10;
  static constexpr const char* kFileFilter = "Ersetzen-Einstellung (*.replace)|*.replace|";
  TReplaceData() : TConfigEntryHeader(kCurrentVersion) {}

  TFieldNameList Fields;
  std::string ReplaceText;
  int32_t Flags = 0;

  bool Read(TBaseFile& file);
  void Write(TBaseFile& file);
  bool Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};

// Flags of TCalcData.
enum : int32_t { kCalcAllRecords = 1 };

struct TCalcData : TConfigEntryHeader {
  static constexpr int32_t kCurrentVersion = 1;
  static constexpr int kOptionKind = 12;
  static constexpr const char* kFileFilter = "Berechnen-Einstellung (*.calc)|*.calc|";
  TCalcData() : TConfigEntryHeader(kCurrentVersion) {}

  std::string Script;  // in the query language
  int32_t Flags = 0;

  bool Read(TBaseFile& file);
  void Write(TBaseFile& file);
  bool Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};
