// Analysis of a delimited text source: the separator, the block of lines
// that forms the table, its header and the other text around it.
#pragma once

#include <vector>

#include "kelmora/utilities.h"

// Reads the file at path and finds its table (see text_analysis.cpp).
// separator: 0 lets the function choose among tab, ';' and ','; it returns
// the one used. All outputs are emptied (the numbers -1) on entry. True
// when a table was found.
bool AnalyseTextLayout(LPCTSTR path, bool header, char& separator, c_StringTokenizer& lines, CString& wholeText,
                       bool crlf, CString& tableText, CString& otherText, std::vector<CString>& headerFields,
                       int32_t& firstLine, int32_t& lastLine, int32_t& columnCount, bool& wholeFile);

// The fields of one line: split at the separator; a field that starts with
// the delimiter runs to its closing one ("" inside is one delimiter), with
// separators inside. Without a delimiter (0) every separator splits.
std::vector<CString> SplitTextLine(const CString& line, char separator, char delimiter);
