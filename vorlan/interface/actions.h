// The actions of VORLAN_ExecAction that live in files of their own (e-mail,
// plug-in) and the helpers they share with the others. Caller's thread, under
// the export lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorlan/engine/engine.h"

class TDBSettingsSets;

namespace vorlan_interface {

// True when path names an existing regular file (after following links).
bool IsRegularFile(const char* path);
// The part after the last separator ("/" or "\").
std::string FileNamePart(const std::string& path);
// Where a document merged from templatePath goes: the working folder, then
// "[position + 1]" when numbered, then the template's file name. Empty when
// there is no working folder or the template has no file name.
std::string MergedDocumentPath(const std::string& templatePath, bool numbered, size_t position);

// Action 8: one message per address found in the set's fields, the summary
// box, and the failed list opened as a text file. 0 with code 11 (no set)
// or 27 (LastErrorText set); 1 once logged on.
int SendMails(TDBManager& database, TDBSettingsSets& settings, const char* name,
              const std::vector<EntryId>& ids);

// Action 11: hands each entry to "DBReceive" of the plug-in at path (or one
// the user picks). 0 with code 8 (dialog cancelled) or 11 (not loaded, no
// entry point); 1 otherwise.
int HandToPlugin(TDBManager& database, intptr_t user1, intptr_t user2, const char* path,
                 const std::vector<EntryId>& ids);

}  // namespace vorlan_interface
