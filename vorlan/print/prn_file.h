// The .prn print layout file: the magic 0x00678A3A, an int32 count, then
// that many layout records, little-endian. Reading yields all layouts or
// none; writing a path replaces the file whole or leaves it as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorlan/print/print_layout.h"

constexpr uint32_t kPrintLayoutFileMagic = 0x00678A3A;

// Outcome of a .prn read or write; each failure has its message.
enum class TPrintLayoutFileResult {
  Ok,
  WrongTypeOrDamaged,  // "Falscher Dateityp oder Datei defekt!"
  ForeignPrintType,    // "Dieser Einstellungstyp kann nicht an dieser Stelle eingefügt werden!"
  WriteFailed,         // "Fehler beim Schreiben!"
};

// The message for a failure in German or English; empty for Ok.
const char* PrintLayoutFileMessage(TPrintLayoutFileResult result, bool german);

// Reads a .prn file from the file's position. On Ok, layouts holds every
// stored layout in file order; on any failure (wrong magic, short or
// damaged record, a negative count, a layout whose PrintType is not
// printType) layouts is
// unchanged. No exception leaves.
TPrintLayoutFileResult ReadPrintLayoutFile(TBaseFile& file, int printType,
                                           std::vector<TPrintData>& layouts);
// Writes the magic, the count and every layout (their versions become the
// current ones). The file's exception on a short write.
void WritePrintLayoutFile(TBaseFile& file, const std::vector<TPrintData*>& layouts);
void WritePrintLayoutFile(TBaseFile& file, TPrintLayoutList& layouts);

// The same on a path. The import opens the file for reading; a file that
// cannot be opened counts as damaged. The export writes a temporary file
// beside the target and renames it into place when complete (through
// FileSystem()), so a failure keeps an existing file as it was.
TPrintLayoutFileResult ImportPrintLayoutFile(const std::string& path, int printType,
                                             std::vector<TPrintData>& layouts);
TPrintLayoutFileResult ExportPrintLayoutFile(const std::string& path, TPrintLayoutList& layouts);
TPrintLayoutFileResult ExportPrintLayoutFile(const std::string& path,
                                             const std::vector<TPrintData*>& layouts);
