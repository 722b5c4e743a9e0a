// CXListBox: an owner-drawn list box (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)
// whose entries carry a text and a background colour out of 16. An item's
// text is two prefix bytes (text colour + 1, background + 1) and then the
// visible text. Copy, select all and clear come as the standard edit
// commands.
#pragma once

#include "platform/mfc/mfc.h"

#ifndef ID_EDIT_CLEAR
#define ID_EDIT_CLEAR 0xE120
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_SELECT_ALL 0xE12A
#endif

namespace kelmora {

class CXListBox : public CListBox {
 public:
  enum Colour {
    Black, White, Maroon, Green, Olive, Navy, Purple, Teal,
    Silver, Grey, Red, Lime, Yellow, Blue, Fuchsia, Aqua
  };
  static COLORREF ColourOf(int index);

  CXListBox();

  // Adds (index -1) or inserts an entry; line breaks become blanks. When
  // the list is out of space, the oldest entries (up to 20) make room.
  // Returns the entry's index, or a negative value when nothing was added.
  int AddColouredEntry(int textColour, int backColour, LPCTSTR text, int index = -1);
  int AddString(LPCTSTR text) { return AddColouredEntry(Black, White, text, -1); }
  // The visible text (without the prefix).
  void GetText(int index, CString& text) const;
  // Searched in lower case after `start`, wrapping round to it; -1 if none.
  int FindString(int start, LPCTSTR text) const { return Find(start, text, false); }
  int FindStringExact(int start, LPCTSTR text) const { return Find(start, text, true); }
  virtual void ResetContent();
  virtual void SetFont(CFont* font, BOOL redraw = TRUE);

  void EnableColours(bool enable) { coloursEnabled_ = enable; }
  // The menu resource whose first submenu the right button shows (-1:
  // none; the click then goes to the parent).
  void SetContextMenuId(int id) { contextMenuId_ = id; }
  int GetContextMenuId() const { return contextMenuId_; }
  void SetTabSize(int characters);

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT) override {}
  int CompareItem(void*) { return 0; }

  // The edit commands.
  afx_msg void OnEditCopy();
  afx_msg void OnEditSelectAll();
  afx_msg void OnEditClear() { ResetContent(); }
  afx_msg LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);

 private:
  int Find(int start, LPCTSTR text, bool exact) const;
  void ComputeTabs(int referenceWidth);

  int tabSize_ = 8;
  bool coloursEnabled_ = true;
  COLORREF window_, highlight_, windowText_, highlightText_;
  INT tabs_[100]{};
  int widest_ = 0;
  int blankWidth_ = 7;
  int referenceWidth_ = 0;
  int contextMenuId_ = -1;

  DECLARE_MESSAGE_MAP()
};

}  // namespace kelmora
