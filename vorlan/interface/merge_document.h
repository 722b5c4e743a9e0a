// Merged documents: a template text with "$Field" placeholders replaced by
// one record's display values, written to an output file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vorlan/engine/engine.h"

namespace vorlan_interface {

enum class TTemplateKind { Text, Rtf, Html };

// The kind of a template by the end of its path (case and trailing blanks
// ignored): ".rtf", ".htm"/".shtml"/".html", anything else.
TTemplateKind TemplateKindOf(const char* templatePath);

// A value made fit for the kind: markup characters escaped, then line
// breaks translated ("\par " in rich text, "<br>" in HTML).
std::string TranslateValue(const std::string& value, TTemplateKind kind);

// One pass from the left: at each "$" the longest field name that follows
// (ignoring case) is replaced by its (translated) value; "DATE" gives
// dateText when no field name matches. Inserted text is not scanned again.
std::string MergeText(const std::string& templateText,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& dateText);

// The local date (test clock honoured) as "dd.mm.yyyy".
std::string MergeDateText();

// Merges the template for the entry and writes the result to outputPath
// (created or truncated, mode 0600). False when the output cannot be
// written completely; no partial file is left then.
bool MergeDocument(TDBManager* database, EntryId entry, const char* templatePath,
                   const std::string& templateText, const char* outputPath);

}  // namespace vorlan_interface
