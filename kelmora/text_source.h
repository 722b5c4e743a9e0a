// Reading a text source whole, as Windows-1252.
#pragma once

#include <string>

#include "platform/mfc/mfc_string.h"

// The file's text in Windows-1252: UTF-8 or UTF-16 with a byte order mark,
// else valid UTF-8 holding a non-ASCII sequence, else Windows-1252 as it
// stands; a character without a Windows-1252 form becomes "?". False when
// the file cannot be read.
bool ReadTextSource(LPCTSTR path, std::string& text);
