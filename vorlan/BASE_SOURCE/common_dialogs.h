// The common dialogs of the foundation library: colours, fonts, file
// names, several files at once and folders. Each runs modally on the
// caller's (UI) thread over `window` and reports by its result; none shows
// a message of its own.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

class TWindow;
class TUSStrings;
struct TChooseFontData;

// The 16 custom colours shared by every colour dialog of the process: at
// first 0x010101 and the greys k * 0x101010 (k = 1 … 15); the user's
// changes last until the library unloads.
COLORREF* CustomColors();

// The colour dialog with `color` preselected; OK stores the choice, true.
bool PickColor(TWindow* window, COLORREF& color);

// The font dialog on a copy of the record (starting from its LOGFONT);
// OK copies every field back, flags included, and returns true.
bool PickFont(TWindow* window, TChooseFontData& record);

// The open (open) or save dialog with the caller's flags (plus
// OFN_EXPLORER, and OFN_NOCHANGEDIR with an initial folder), filter
// ("text\0pattern\0…\0\0" or "text|pattern|…"), default extension ("*" when
// none), custom filter, initial folder and title. The starting name is the
// caller's without * ? " < > | (empty when it has 260 characters or more).
// When the dialog reports an error it is shown once more with an empty
// name and the standard title. OK: `name` gets the full name, true.
bool PromptFileName(TWindow* window, std::string& name, bool open, const char* filter,
                    const char* defaultExt, DWORD flags, char* customFilter, const char* initialDir,
                    const char* title);

// Several existing files at once: `list` is emptied and gets the full name
// of each chosen file. False when the user cancels.
bool OpenMultipleFiles(TUSStrings& list, TWindow* window, const char* filter,
                       const char* initialDir);

// A folder, starting at `path` (blanks and trailing separators removed),
// with `title` or "Wählen Sie ein Verzeichnis aus:". True and `path` set
// when the user picked one.
bool PickFolder(TWindow* window, std::string& path, const char* title);
bool PickDirectory(TWindow* window, std::string& path, const char* title);
// The same for a raw owner handle; makes `path` the current folder first
// (no caller).
bool PickFolderEx(HWND owner, std::string& path, const char* title);
