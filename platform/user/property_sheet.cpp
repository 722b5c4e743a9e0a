// Property sheets and wizards: a dialog with a tab control (or the wizard
// buttons) that shows page dialogs, with the PSN_* notifications to the
// pages and the PSM_* messages to the sheet; pages may be added and
// removed while the sheet runs.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/user/internal.h"

// Builds a dialog template sized to the largest page, creates the sheet from it and runs it modal
// or modeless. SheetProc receives button clicks, tab changes and PSM_* messages and passes them to
// Press, ShowPage and SheetMessage, which work on one Sheet kept in the window's DWLP_USER. Page
// dialogs are made when first shown, and Notify carries the PSN_* questions whose answers may stop
// a step. The sheet owns its pages: they are freed on WM_NCDESTROY, or singly by PSM_REMOVEPAGE.
struct PropertySheetPage {
  PROPSHEETPAGEA description{};
  // Backs description.pszTemplate when the template has a name, so the page must stay at one
  // address and is handled by pointer.
  std::string templateName;
  // Empty unless the description gave a title string with PSP_USETITLE; the template's caption
  // then stands in.
  std::string title;
  // Null until the page is first shown.
  HWND window = nullptr;
};

using namespace user_internal;

namespace {

// The wizard's template has no control with this id, so GetDlgItem returns null there and the tab
// steps are skipped.
constexpr int kTabId = 0x3020;

// The state of a running sheet. A modal one belongs to RunSheet; a modeless one is deleted in
// SheetProc on WM_NCDESTROY.
struct Sheet {
  // In tab order; the tab control's indices match this list, so both are changed together.
  std::vector<HPROPSHEETPAGE> pages;
  // Index into `pages`, -1 while no page is shown; inserting or removing an earlier page shifts
  // it.
  int current = -1;
  HWND window = nullptr;
  bool wizard = false;
  bool modeless = false;
  // Set by a successful Apply, so that a later Cancel still returns 1.
  bool applied = false;
  bool showing = false;  // a page is being made and shown
  HINSTANCE instance = nullptr;
  // Where pages are placed, in pixels of the sheet's client area.
  QRect pageArea;
};

// Null before WM_INITDIALOG has stored the pointer and after WM_NCDESTROY has cleared it.
Sheet* SheetOf(HWND window) { return reinterpret_cast<Sheet*>(GetWindowLongPtrA(window, DWLP_USER)); }

const DialogTemplate* TemplateOf(const PropertySheetPage& page) {
  return FindDialogTemplate(page.description.hInstance, page.description.pszTemplate);
}

// Sends WM_NOTIFY to a page and returns its answer. A page not made yet answers 0, which callers
// take as consent, so pages the user never opened do not block OK or Cancel.
LRESULT Notify(Sheet& sheet, HWND page, UINT code, LPARAM lParam = 0) {
  if (!page || !IsWindow(page)) return 0;
  PSHNOTIFY nm{};
  nm.hdr.hwndFrom = sheet.window;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lParam = lParam;
  // Cleared so that the answer to an earlier notification is not read as the answer to this one.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
  return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

HWND CurrentPage(Sheet& s) {
  return s.current >= 0 && s.current < static_cast<int>(s.pages.size()) ? s.pages[static_cast<size_t>(s.current)]->window : nullptr;
}

bool CreatePage(Sheet& s, PropertySheetPage& page) {
  if (page.window) return true;
  const DialogTemplate* t = TemplateOf(page);
  if (!t) return false;
  // Changed on a copy, because the template found is shared with other users of the resource.
  DialogTemplate child = *t;
  // Makes the page a borderless child. WS_VISIBLE is removed since ShowPage shows the page itself,
  // after PSN_SETACTIVE was accepted.
  child.style = (child.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE)) | WS_CHILD | DS_CONTROL;
  // The page's WM_INITDIALOG gets the address of the sheet's own description, which lives as long
  // as the page does.
  page.window = CreateDialogIndirectParamA(page.description.hInstance, &child, s.window, page.description.pfnDlgProc,
                                           reinterpret_cast<LPARAM>(&page.description));
  if (!page.window) return false;
  SetWindowPos(page.window, nullptr, s.pageArea.x(), s.pageArea.y(), s.pageArea.width(), s.pageArea.height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// A page added while the sheet runs that is larger than the page area
// grows the sheet to it: the tab control and the pages get the room, the
// buttons move with the bottom right corner. (Win32 would clip the page.)
void GrowToFit(Sheet& s, const PropertySheetPage& page) {
  const DialogTemplate* t = TemplateOf(page);
  if (!t || !s.window || s.pageArea.isEmpty()) return;
  // The template's size is in dialog units; MapDialogRect turns it into pixels by the sheet's
  // font.
  RECT need{0, 0, t->cx, t->cy};
  MapDialogRect(s.window, &need);
  // Growth only: a page needing 300 pixels in an area of 250 gives 50, a smaller page gives 0.
  const int dx = std::max(0, static_cast<int>(need.right) - s.pageArea.width());
  const int dy = std::max(0, static_cast<int>(need.bottom) - s.pageArea.height());
  if (dx == 0 && dy == 0) return;
  RECT frame{};
  GetWindowRect(s.window, &frame);
  SetWindowPos(s.window, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Updated before the pages are moved below; pages made later take the new area in CreatePage.
  s.pageArea.setSize(s.pageArea.size() + QSize(dx, dy));
  if (HWND tab = GetDlgItem(s.window, kTabId)) {
    RECT r{};
    GetWindowRect(tab, &r);
    // The tab strip gets wider but keeps its height, as the pages lie below it.
    SetWindowPos(tab, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (int id : {IDOK, IDCANCEL, IDC_PS_APPLY, IDHELP, IDC_PS_BACK, IDC_PS_NEXT, IDC_PS_FINISH}) {
    HWND button = GetDlgItem(s.window, id);
    if (!button) continue;
    RECT r{};
    GetWindowRect(button, &r);
    POINT at{r.left, r.top};
    // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its parent's
    // client area.
    ScreenToClient(s.window, &at);
    SetWindowPos(button, nullptr, at.x + dx, at.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (HPROPSHEETPAGE other : s.pages)
    if (other->window)
      SetWindowPos(other->window, nullptr, s.pageArea.x(), s.pageArea.y(), s.pageArea.width(), s.pageArea.height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// Ids the template left out are ignored, so callers need not know whether the sheet is a wizard or
// has an Apply button.
void Button(Sheet& s, int id, bool show, bool enable) {
  HWND b = GetDlgItem(s.window, id);
  if (!b) return;
  ShowWindow(b, show ? SW_SHOWNA : SW_HIDE);
  EnableWindow(b, enable);
}

// Shows page `index`; the page may refuse (PSN_SETACTIVE returns -1).
bool ShowPage(Sheet& s, int index, bool leaveCurrent) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  HWND old = CurrentPage(s);
  // Asked just for callers that pass `leaveCurrent`; the others have already sent PSN_KILLACTIVE
  // or turn the page without asking.
  if (leaveCurrent && old && index != s.current && Notify(s, old, PSN_KILLACTIVE)) return false;
  PropertySheetPage& page = *s.pages[static_cast<size_t>(index)];
  // A page that adds pages while it is made does not make itself again.
  struct Showing {
    Sheet& sheet;
    bool was;
    explicit Showing(Sheet& s) : sheet(s), was(s.showing) { s.showing = true; }
    // Puts the former value back instead of false, so that nested calls keep the flag set until
    // the outermost one ends.
    ~Showing() { sheet.showing = was; }
  } showing(s);
  // The focus as the page turns: inside the old page, or on a button that
  // the new page hides (Next giving way to Finish), it moves on below.
  const HWND focus = old ? GetFocus() : nullptr;
  // Focus in another window is left alone, so turning a page from code does not steal it.
  const bool ownFocus = focus && GetAncestor(focus, GA_ROOT) == s.window;
  if (!CreatePage(s, page)) return false;
  // On refusal the old page stays visible and current; the new page remains made but hidden, and a
  // later attempt reuses it.
  if (Notify(s, page.window, PSN_SETACTIVE) == -1) return false;
  // Hidden only now that the new page has agreed.
  if (old && old != page.window) ShowWindow(old, SW_HIDE);
  s.current = index;
  ShowWindow(page.window, SW_SHOWNA);
  if (ownFocus && (IsChild(old, focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus))) {
    // To the new page's first tab stop, else to the default button, so
    // that Enter never lands on what Qt picked (Cancel).
    HWND next = GetNextDlgTabItem(page.window, nullptr, FALSE);
    if (!next) {
      // The low word holds the default button's id, valid when the high word is DC_HASDEFID.
      LRESULT def = SendMessageA(s.window, DM_GETDEFID, 0, 0);
      if (HIWORD(def) == DC_HASDEFID) next = GetDlgItem(s.window, LOWORD(def));
    }
    if (next && IsWindowVisible(next) && IsWindowEnabled(next)) SetFocus(next);
  }
  // A wizard's title bar names the page shown: its own title, else its
  // template's caption.
  if (s.wizard) {
    std::string title = page.title;
    if (title.empty())
      if (const DialogTemplate* t = TemplateOf(page)) title = t->caption;
    SetWindowTextA(s.window, title.c_str());
  }
  // Brings the tab in line when the page was changed by a message. By the Win32 rule TCM_SETCURSEL
  // sends no TCN_SELCHANGE, so this does not call back into ShowPage.
  if (HWND tab = GetDlgItem(s.window, kTabId)) SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  return true;
}

// Matches the template's own id or the integer id in pszTemplate; a page whose template is not
// found never matches.
int IndexOfId(Sheet& s, LRESULT id) {
  for (size_t i = 0; i < s.pages.size(); ++i) {
    const DialogTemplate* t = TemplateOf(*s.pages[i]);
    if (t && (t->id == id || reinterpret_cast<LRESULT>(s.pages[i]->description.pszTemplate) == id)) return static_cast<int>(i);
  }
  return -1;
}

// Lets the current page validate, then sends PSN_APPLY in page order and stops at the first
// refusal. If the second of three pages refuses, the first has already applied and the third is
// not asked.
bool Apply(Sheet& s, bool closing) {
  if (Notify(s, CurrentPage(s), PSN_KILLACTIVE)) return false;
  for (size_t i = 0; i < s.pages.size(); ++i) {
    // lParam is 1 when OK closes the sheet and 0 for Apply.
    LRESULT r = Notify(s, s.pages[i]->window, PSN_APPLY, closing);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      // PSNRET_INVALID turns to the refusing page; PSNRET_INVALID_NOCHANGEPAGE leaves the current
      // one in view.
      if (r == PSNRET_INVALID) ShowPage(s, static_cast<int>(i), false);
      return false;
    }
  }
  s.applied = true;
  // Passes the present visibility on, so a hidden Apply button is not revealed.
  Button(s, IDC_PS_APPLY, IsWindowVisible(GetDlgItem(s.window, IDC_PS_APPLY)), false);
  return true;
}

void End(Sheet& s, INT_PTR result) {
  // Destroying a modeless sheet deletes `s` through WM_NCDESTROY, so callers must not touch it
  // after End. The result has no receiver there and is dropped.
  if (s.modeless) DestroyWindow(s.window);
  else EndDialog(s.window, result);
}

void Press(Sheet& s, int id) {
  switch (id) {
    case IDOK:
      if (Apply(s, true)) End(s, 1);
      break;
    case IDC_PS_APPLY:
      Apply(s, false);
      break;
    case IDCANCEL:
      // A nonzero answer keeps the sheet open, before any page has been told to reset.
      if (Notify(s, CurrentPage(s), PSN_QUERYCANCEL)) break;
      for (HPROPSHEETPAGE p : s.pages) Notify(s, p->window, PSN_RESET);
      // Changes applied earlier stay in force, so Cancel then reports 1, as OK does.
      End(s, s.applied ? 1 : 0);
      break;
    case IDC_PS_NEXT:
    case IDC_PS_BACK: {
      bool next = id == IDC_PS_NEXT;
      // The answer is 0 for the neighbouring page, -1 to stay, or the id of the page to go to.
      LRESULT r = Notify(s, CurrentPage(s), next ? PSN_WIZNEXT : PSN_WIZBACK);
      if (r == -1) break;
      // The page left may still keep the sheet where it is.
      if (Notify(s, CurrentPage(s), PSN_KILLACTIVE)) break;
      int target = r ? IndexOfId(s, r) : s.current + (next ? 1 : -1);
      // Skips pages that refuse PSN_SETACTIVE, in the same direction: from page 1 of 0 to 3, with
      // page 2 refusing, Next lands on page 3. Running off either end, or an unknown id (-1),
      // leaves the current page in place.
      while (target >= 0 && target < static_cast<int>(s.pages.size()) && !ShowPage(s, target, false))
        target += next ? 1 : -1;
      break;
    }
    case IDC_PS_FINISH:
      // Pages of a wizard get no PSN_APPLY here; the current page alone can hold the sheet open by
      // answering nonzero.
      if (Notify(s, CurrentPage(s), PSN_WIZFINISH)) break;
      End(s, 1);
      break;
    case IDHELP:
      Notify(s, CurrentPage(s), PSN_HELP);
      break;
  }
}

int ButtonOf(WPARAM button) {
  switch (button) {
    case PSBTN_BACK: return IDC_PS_BACK;
    case PSBTN_NEXT: return IDC_PS_NEXT;
    case PSBTN_FINISH: return IDC_PS_FINISH;
    case PSBTN_OK: return IDOK;
    case PSBTN_APPLYNOW: return IDC_PS_APPLY;
    case PSBTN_CANCEL: return IDCANCEL;
    case PSBTN_HELP: return IDHELP;
  }
  // Matches no button, so PSM_PRESSBUTTON does nothing.
  return 0;
}

void AddTab(Sheet& s, int index, PropertySheetPage& page) {
  HWND tab = GetDlgItem(s.window, kTabId);
  if (!tab) return;
  std::string title = page.title;
  if (title.empty())
    if (const DialogTemplate* t = TemplateOf(page)) title = t->caption;
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  // Points into the local string, which outlives the synchronous SendMessageA.
  item.pszText = title.data();
  SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// A page handle takes precedence over the index, and an unknown handle gives -1 without falling
// back to the index.
int Find(Sheet& s, WPARAM index, LPARAM page) {
  if (page) {
    for (size_t i = 0; i < s.pages.size(); ++i)
      if (s.pages[i] == reinterpret_cast<HPROPSHEETPAGE>(page)) return static_cast<int>(i);
    return -1;
  }
  return static_cast<int>(index) < static_cast<int>(s.pages.size()) ? static_cast<int>(index) : -1;
}

LRESULT SheetMessage(Sheet& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PSM_SETCURSEL: {
      int i = Find(s, wParam, lParam);
      return i >= 0 && ShowPage(s, i, true);
    }
    case PSM_SETCURSELID: {
      int i = IndexOfId(s, lParam);
      return i >= 0 && ShowPage(s, i, true);
    }
    case PSM_ADDPAGE:
    case PSM_INSERTPAGE: {
      auto* page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      if (!page) return FALSE;
      int at = static_cast<int>(s.pages.size());
      if (message == PSM_INSERTPAGE) {
        // Values up to 0xFFFF are an index, larger ones the handle of the page to insert after.
        // Index 2 inserts at 2; the handle of page 2 inserts at 3; an unknown handle gives -1 + 1
        // = 0, the front.
        int after = wParam > 0xFFFF ? Find(s, 0, static_cast<LPARAM>(wParam)) : static_cast<int>(wParam) - 1;
        at = std::clamp(wParam > 0xFFFF ? after + 1 : static_cast<int>(wParam), 0, at);
      }
      // From here the sheet owns the page and will delete it.
      s.pages.insert(s.pages.begin() + at, page);
      AddTab(s, at, *page);
      GrowToFit(s, *page);
      // Keeps `current` on the same page: with page 2 shown, an insertion at 1 makes it page 3.
      if (s.current >= at) ++s.current;
      // The first page of an empty sheet is shown at once, unless a page is being made just now.
      if (s.current < 0 && !s.showing) ShowPage(s, 0, false);
      return TRUE;
    }
    case PSM_REMOVEPAGE: {
      int i = Find(s, wParam, lParam);
      if (i < 0) return FALSE;
      HPROPSHEETPAGE page = s.pages[static_cast<size_t>(i)];
      // Noted before the erase, after which `i` names the following page.
      bool wasCurrent = i == s.current;
      // Destroyed before the page is deleted, since the dialog was given a pointer to the page's
      // description.
      if (page->window) DestroyWindow(page->window);
      delete page;
      s.pages.erase(s.pages.begin() + i);
      if (HWND tab = GetDlgItem(s.window, kTabId)) SendMessageA(tab, TCM_DELETEITEM, static_cast<WPARAM>(i), 0);
      // With page 3 shown, removing page 1 makes it page 2.
      if (i < s.current) --s.current;
      if (wasCurrent) {
        // Without this ShowPage would take the page now at that index for the old one.
        s.current = -1;
        // The following page moves up, or the new last one: removing page 2 of three gives min(2,
        // 1) = 1. The removed page gets no PSN_KILLACTIVE.
        if (!s.pages.empty()) ShowPage(s, std::min(i, static_cast<int>(s.pages.size()) - 1), false);
      }
      return TRUE;
    }
    case PSM_CHANGED:
      Button(s, IDC_PS_APPLY, IsWindowVisible(GetDlgItem(s.window, IDC_PS_APPLY)), true);
      return TRUE;
    case PSM_UNCHANGED:
      Button(s, IDC_PS_APPLY, IsWindowVisible(GetDlgItem(s.window, IDC_PS_APPLY)), false);
      return TRUE;
    case PSM_SETWIZBUTTONS: {
      DWORD flags = static_cast<DWORD>(lParam);
      // Either Finish flag puts Finish in Next's place; PSWIZB_DISABLEDFINISH alone shows it
      // greyed. PSWIZB_BACK with PSWIZB_FINISH gives Back and Finish enabled and Next hidden.
      bool finish = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
      Button(s, IDC_PS_BACK, true, flags & PSWIZB_BACK);
      Button(s, IDC_PS_NEXT, !finish, flags & PSWIZB_NEXT);
      Button(s, IDC_PS_FINISH, finish, flags & PSWIZB_FINISH);
      // Enter presses Finish when it stands in for Next.
      SendMessageA(s.window, DM_SETDEFID, finish ? IDC_PS_FINISH : IDC_PS_NEXT, 0);
      return TRUE;
    }
    case PSM_PRESSBUTTON:
      if (int id = ButtonOf(wParam)) {
        HWND b = GetDlgItem(s.window, id);
        // A disabled button is not pressed, just as a user could not click it.
        if (b && IsWindowEnabled(b)) Press(s, id);
      }
      return TRUE;
    case PSM_SETTITLEA:
      // A title given as a resource id is ignored, though the message still returns TRUE.
      if (lParam && !IS_INTRESOURCE(reinterpret_cast<LPCSTR>(lParam))) {
        std::string title = reinterpret_cast<const char*>(lParam);
        if (wParam & PSH_PROPTITLE) title = (GermanLabels() ? "Eigenschaften von " : "Properties for ") + title;
        SetWindowTextA(s.window, title.c_str());
      }
      return TRUE;
    case PSM_SETFINISHTEXTA:
      SetDlgItemTextA(s.window, IDC_PS_FINISH, reinterpret_cast<const char*>(lParam));
      Button(s, IDC_PS_FINISH, true, true);
      Button(s, IDC_PS_NEXT, false, false);
      Button(s, IDC_PS_BACK, false, false);
      return TRUE;
    case PSM_CANCELTOCLOSE:
      // The literal is split because "e" is a hexadecimal digit and would be read as part of the
      // \xDF escape.
      SetDlgItemTextA(s.window, IDCANCEL, GermanLabels() ? "Schlie\xDF" "en" : "Close");
      return TRUE;
    case PSM_QUERYSIBLINGS:
      // Ends at the first nonzero answer; pages not made yet are passed over.
      for (HPROPSHEETPAGE p : s.pages)
        if (p->window)
          if (LRESULT r = SendMessageA(p->window, PSM_QUERYSIBLINGS, wParam, lParam)) return r;
      return 0;
    case PSM_APPLY:
      return Apply(s, false);
    case PSM_GETTABCONTROL:
      return reinterpret_cast<LRESULT>(GetDlgItem(s.window, kTabId));
    case PSM_GETCURRENTPAGEHWND:
      return reinterpret_cast<LRESULT>(CurrentPage(s));
    case PSM_ISDIALOGMESSAGE:
      return IsDialogMessageA(s.window, reinterpret_cast<LPMSG>(lParam));
  }
  return 0;
}

INT_PTR CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    // Set here because pages and messages may need the handle before CreateDialogIndirectParamA
    // returns it to RunSheet.
    reinterpret_cast<Sheet*>(lParam)->window = window;
    return FALSE;
  }
  Sheet* s = SheetOf(window);
  if (!s) return FALSE;
  if (message >= PSM_SETCURSEL && message <= PSM_INSERTPAGE) {
    // A dialog procedure's return value just says whether the message was handled; the sender gets
    // its result through DWLP_MSGRESULT.
    SetWindowLongPtrA(window, DWLP_MSGRESULT, SheetMessage(*s, message, wParam, lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    Press(*s, LOWORD(wParam));
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (nm->idFrom == kTabId && nm->code == TCN_SELCHANGING) {
      // TRUE keeps the tab control on its present tab. PSN_KILLACTIVE is thus sent before the
      // change, and TCN_SELCHANGE below does not repeat it.
      SetWindowLongPtrA(window, DWLP_MSGRESULT, Notify(*s, CurrentPage(*s), PSN_KILLACTIVE) ? TRUE : FALSE);
      return TRUE;
    }
    if (nm->idFrom == kTabId && nm->code == TCN_SELCHANGE) {
      int index = static_cast<int>(SendMessageA(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
      // The tab has already moved when the new page refuses, so it is set back to the page still
      // shown.
      if (!ShowPage(*s, index, false)) SendMessageA(nm->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
      return TRUE;
    }
  }
  // The last message of the window; the child pages are destroyed by then, so nothing uses their
  // descriptions any more.
  if (message == WM_NCDESTROY) {
    for (HPROPSHEETPAGE p : s->pages) delete p;
    s->pages.clear();
    // A modal sheet is left to RunSheet, which still holds it. The line below uses the window
    // alone and not `s`.
    if (s->modeless) delete s;
    SetWindowLongPtrA(window, DWLP_USER, 0);
  }
  return FALSE;
}

DialogTemplate SheetTemplate(const PROPSHEETHEADERA& header, const std::vector<HPROPSHEETPAGE>& pages, bool wizard) {
  // The smallest page area, in dialog units; larger pages widen it below.
  short width = 100, height = 60;
  std::string font = "MS Sans Serif";
  int points = 8;
  for (HPROPSHEETPAGE p : pages) {
    if (const DialogTemplate* t = TemplateOf(*p)) {
      width = std::max(width, t->cx);
      height = std::max(height, t->cy);
      // Dialog units depend on the font, so the sheet takes the first page's font to measure
      // alike.
      if (p == pages.front()) font = t->fontName, points = t->fontPointSize;
    }
  }
  bool german = GermanLabels();
  DialogTemplate t;
  t.fontName = font;
  t.fontPointSize = points;
  std::string caption = header.pszCaption && !IS_INTRESOURCE(header.pszCaption) ? header.pszCaption : "";
  if (header.dwFlags & PSH_PROPTITLE) caption = (german ? "Eigenschaften von " : "Properties for ") + caption;
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  // Room above the pages: a margin for the wizard, margin and tab strip otherwise.
  short top = wizard ? 7 : 20;
  t.cx = static_cast<short>(width + 14);
  // For a 200 by 150 page in a tabbed sheet: cx 214, cy 150 + 20 + 30 = 200, and the buttons at y
  // 180, ending at 194.
  t.cy = static_cast<short>(height + top + 30);
  short y = static_cast<short>(top + height + 10);
  auto button = [&](int id, const char* de, const char* en, short x, DWORD extra) {
    t.items.push_back({id, "BUTTON", german ? de : en, static_cast<DWORD>(BS_PUSHBUTTON | WS_TABSTOP | extra), x, y, 50, 14, 0});
  };
  if (!wizard) {
    t.items.push_back({kTabId, WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP, 7, 7, static_cast<short>(width), 14, 0});
    // Buttons are laid from the right edge leftwards, 50 wide with a gap of 4: with cx 214 they
    // start at 157, 103 and 49. `x` moves on just when an optional button is present.
    short x = static_cast<short>(t.cx - 7 - 50);
    if (header.dwFlags & PSH_HASHELP) button(IDHELP, "Hilfe", "Help", x, WS_VISIBLE), x = static_cast<short>(x - 54);
    if (!(header.dwFlags & PSH_NOAPPLYNOW)) button(IDC_PS_APPLY, "\xDC&bernehmen", "&Apply", x, WS_VISIBLE | WS_DISABLED), x = static_cast<short>(x - 54);
    button(IDCANCEL, "Abbrechen", "Cancel", x, WS_VISIBLE);
    button(IDOK, "OK", "OK", static_cast<short>(x - 54), WS_VISIBLE | BS_DEFPUSHBUTTON);
  } else {
    short x = static_cast<short>(t.cx - 7 - 50);
    if (header.dwFlags & PSH_HASHELP) button(IDHELP, "Hilfe", "Help", x, WS_VISIBLE), x = static_cast<short>(x - 54);
    button(IDCANCEL, "Abbrechen", "Cancel", x, WS_VISIBLE);
    // Shares its place with Next and starts hidden; PSM_SETWIZBUTTONS shows one of the two.
    button(IDC_PS_FINISH, "Fertig stellen", "Finish", static_cast<short>(x - 54), 0);
    button(IDC_PS_NEXT, "&Weiter >", "&Next >", static_cast<short>(x - 54), WS_VISIBLE | BS_DEFPUSHBUTTON);
    // Ends exactly where Next begins, so the two stand together without a gap. The literal is
    // split since "c" would extend the \xFC escape.
    button(IDC_PS_BACK, "< &Zur\xFC" "ck", "< &Back", static_cast<short>(x - 104), WS_VISIBLE);
  }
  return t;
}

INT_PTR RunSheet(const PROPSHEETHEADERA& header) {
  auto sheet = std::make_unique<Sheet>();
  Sheet& s = *sheet;
  s.wizard = header.dwFlags & PSH_WIZARD;
  s.modeless = header.dwFlags & PSH_MODELESS;
  s.instance = header.hInstance;
  for (UINT i = 0; i < header.nPages; ++i) {
    // With PSH_PROPSHEETPAGE the header holds descriptions, from which pages are made here;
    // otherwise it holds finished pages, which the sheet takes over. Null entries are skipped.
    HPROPSHEETPAGE page = (header.dwFlags & PSH_PROPSHEETPAGE) ? (header.ppsp ? CreatePropertySheetPageA(&header.ppsp[i]) : nullptr)
                                                              : (header.phpage ? header.phpage[i] : nullptr);
    if (page) s.pages.push_back(page);
  }
  DialogTemplate t = SheetTemplate(header, s.pages, s.wizard);
  HWND owner = header.hwndParent ? GetAncestor(header.hwndParent, GA_ROOT) : nullptr;
  HWND window = CreateDialogIndirectParamA(header.hInstance, &t, owner, SheetProc, reinterpret_cast<LPARAM>(&s));
  if (!window) {
    for (HPROPSHEETPAGE p : s.pages) delete p;
    return -1;
  }
  RECT area{7, s.wizard ? 7 : 24, 7 + t.cx - 14, 0};
  // Recovers the page height from the template: cy 200 gives 200 - 20 - 30 = 150, so a tabbed
  // sheet's area runs from 24 to 174, above the buttons at 180.
  area.bottom = area.top + (t.cy - (s.wizard ? 7 : 20) - 30);
  MapDialogRect(window, &area);
  s.pageArea = QRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
  for (size_t i = 0; i < s.pages.size(); ++i) AddTab(s, static_cast<int>(i), *s.pages[i]);
  // Sent before the first page is shown, so that the page's own PSM_SETWIZBUTTONS during
  // PSN_SETACTIVE has the last word.
  if (s.wizard) SheetMessage(s, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
  // A start page beyond the end becomes the last one; without pages this is -1 and no page is
  // shown.
  int start = std::min<int>(static_cast<int>(header.nStartPage), static_cast<int>(s.pages.size()) - 1);
  if (!s.pages.empty()) ShowPage(s, std::max(0, start), false);
  if ((header.dwFlags & PSH_USECALLBACK) && header.pfnCallback) header.pfnCallback(window, PSCB_INITIALIZED, 0);
  if (!IsWindow(window)) return -1;
  if (s.modeless) {
    ShowWindow(window, SW_SHOWNORMAL);
    // Ownership passes to SheetProc, which deletes the Sheet on WM_NCDESTROY.
    sheet.release();
    return reinterpret_cast<INT_PTR>(window);
  }
  ModalOwnerScope ownerScope(owner);
  ownerScope.Disable();
  ShowWindow(window, SW_SHOWNORMAL);
  ModalContext context;
  context.window = window;
  context.kind = ModalKind::kPropertySheet;
  context.caption = t.caption;
  // With nobody to answer, Cancel is pressed, unless a page has ended the sheet already while it
  // was being set up.
  if (!InvokeModalResponder(context) && !GetDialogResult(window, nullptr)) Press(s, IDCANCEL);
  RunModalLoop(window, [window] { return !IsWindow(window) || GetDialogResult(window, nullptr); });
  INT_PTR result = 0;
  // Read while the window still exists; if it was destroyed during the loop the result stays 0.
  GetDialogResult(window, &result);
  // The owner is enabled again before the sheet goes, as a disabled window could not take the
  // activation.
  ownerScope.Restore();
  // Frees the pages through WM_NCDESTROY while `sheet` still holds the state they are listed in.
  DestroyWindow(window);
  ownerScope.Reactivate();
  return result;
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA description) {
  if (!description) return nullptr;
  auto* page = new PropertySheetPage();
  page->description = *description;
  if (description->pszTemplate && !IS_INTRESOURCE(description->pszTemplate)) {
    page->templateName = description->pszTemplate;
    // Points at the page's own copy, so the caller may free its string. An integer id is kept as
    // it came.
    page->description.pszTemplate = page->templateName.c_str();
  }
  if ((description->dwFlags & PSP_USETITLE) && description->pszTitle && !IS_INTRESOURCE(description->pszTitle)) {
    page->title = description->pszTitle;
  }
  // Set in any case, so no pointer to the caller's title remains; without a title it is an empty
  // string.
  page->description.pszTitle = page->title.c_str();
  return page;
}

// For pages no sheet holds: a sheet keeps its pointer and would delete the page a second time.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  if (page->window) DestroyWindow(page->window);
  delete page;
  return TRUE;
}

INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header) {
  if (!header) return -1;
  // A shallow copy; the page array and strings stay the caller's and are read while the sheet is
  // being built.
  PROPSHEETHEADERA copy = *header;
  return OnGuiThread([&] { return RunSheet(copy); });
}
