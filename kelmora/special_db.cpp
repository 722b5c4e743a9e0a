// CSpecialDB.
#include "kelmora/special_db.h"

#include <cctype>
#include <vector>

CSpecialDB::~CSpecialDB() {
  try {
    Close();
  } catch (...) {
  }
}

void CSpecialDB::BindParameters(HSTMT) {
  // The row operations stage their values here; until they bind any, a
  // statement of this connection carries its values in its text.
}

CString CSpecialDB::QuoteName(const CString& name) const {
  std::vector<std::string> parts;
  const std::string text = name.str();
  if (!text.empty() && text[0] == '[') {
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] != '[') AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Ungültiger Name: " + text).c_str());
      // "]]" inside brackets is one "]".
      std::string part;
      size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] == ']') {
          if (j + 1 < text.size() && text[j + 1] == ']') {
            part.push_back(']');
            ++j;
            continue;
          }
          break;
        }
        part.push_back(text[j]);
      }
      if (j >= text.size()) AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Ungültiger Name: " + text).c_str());
      parts.push_back(part);
      i = j + 1;
      if (i < text.size()) {
        if (text[i] != '.') AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Ungültiger Name: " + text).c_str());
        ++i;
      }
    }
  } else {
    parts.push_back(text);
  }
  const char quote = m_chIDQuoteChar;
  std::string result;
  for (const std::string& part : parts) {
    if (part.empty()) AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Leerer Name in einer Anweisung.");
    if (!result.empty()) result.push_back('.');
    if (quote == ' ' || quote == '\0') {
      for (unsigned char c : part)
        if (!(std::isalnum(c) || c == '_' || c >= 0x80))
          AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Der Name \"" + part + "\" kann nicht verwendet werden.").c_str());
      result += part;
      continue;
    }
    const char close = quote == '[' ? ']' : quote;
    result.push_back(quote);
    for (char c : part) {
      result.push_back(c);
      if (c == close) result.push_back(c);
    }
    result.push_back(close);
  }
  return CString(result);
}
