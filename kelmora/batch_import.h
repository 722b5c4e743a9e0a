// The batch run: each file of a target data folder imported with the
// target definition, each of its records paired with the records of the
// source data folder's files (imported with the source definition) by an
// ID value or by file name, and the merged records written with the
// field list into one batch exchange file.
//
// Batch exchange file (little-endian; texts as int32 length and bytes):
// int32 record count, int32 link 0, int16 MySQL flag 0, the source name,
// table name and identification field of the first imported target file,
// int16 field count, int16 category count 0, an empty reserved text, int16
// import type (3 written as 2), per field its name, int16 type and int16
// precision, then per record one text per field. Without any imported
// target file it holds only the record count 0. One thread.
#pragma once

#include "kelmora/batch_settings.h"
#include "platform/mfc/mfc_string.h"

namespace kelmora {

// What a run tells its window and asks of it.
class CBatchProgress {
 public:
  virtual ~CBatchProgress() = default;
  virtual void SetRange(int32_t records) { (void)records; }
  virtual void SetPosition(int32_t record) { (void)record; }
  // Lets the window update and handle pending input; true once the user
  // stopped the run.
  virtual bool Stopped() { return false; }
};

enum class BatchResult {
  kDone,        // the output written
  kNotStarted,  // a definition or data folder is missing; nothing written
  kStopped,     // the user stopped it; the output path left as it was
  kFailed,      // the output could not be written (after a box)
};

// Runs the batch into outputPath. Each file is imported through
// ODBC_IMPORT_VRL with documentFolder; a file that fails to import is
// skipped. The output is written beside its path and renamed into place
// at the end, so the path holds the old or the complete new file.
BatchResult RunBatch(const CBatchSettings& settings, const CString& outputPath, const CString& documentFolder,
                     CBatchProgress& progress);

// The file-name method: with underscores both lower case without their
// last extension, the file's name starting with the ID's and going on, if
// at all, with a digit or '_'; without, equal names (any letter case).
bool BatchNameMatches(const CString& idValue, const CString& fileName, bool underscores);

// The path mapper of the batch's imports: the path of the file being
// imported into the buffer (260 bytes).
void CurrentFileMapper(char* path);

}  // namespace kelmora
