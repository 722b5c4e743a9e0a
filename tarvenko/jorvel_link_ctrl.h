// CJorvelLinkCtrl: turns a dialog control into a hyperlink that opens its
// target in the web browser, and reports mouse and focus events to its
// parent as WM_NOTIFY.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/mfc.h"

// Notification codes sent to the parent.
enum : int {
  kLinkNotifyBeforeOpen = -90,  // result preset 1; 0 cancels the opening
  kLinkNotifyMouseEntered = -89,
  kLinkNotifyMouseHover = -88,
  kLinkNotifyMouseLeft = -87,
  kLinkNotifyBeginDrag = -86,       // result preset 1; 0 cancels the drag
  kLinkNotifyEndDrag = -85,         // result: the drop effect
  kLinkNotifyBeginRightDrag = -84,  // result preset 1; 0 cancels the drag
  kLinkNotifyEndRightDrag = -83,
  kLinkNotifyMiddleUp = -82,
  kLinkNotifyMiddleDoubleClick = -81,
  kLinkNotifyFocusGained = -7,
  kLinkNotifyFocusLost = -8,
  kLinkNotifyDoubleClick = -3,
  kLinkNotifyRightUp = -5,
  kLinkNotifyRightDoubleClick = -6,
};

// Key-state bits of a notification.
enum : DWORD {
  kLinkKeyRightCtrl = 0x1,
  kLinkKeyLeftCtrl = 0x2,
  kLinkKeyRightShift = 0x4,
  kLinkKeyLeftShift = 0x8,
  kLinkKeyRightAlt = 0x10,
  kLinkKeyLeftAlt = 0x20,
  kLinkKeyCtrl = 0x40,
  kLinkKeyShift = 0x80,
  kLinkKeyAlt = 0x100,
};

// The WM_NOTIFY record: the header, then the result (preset by the
// control, may be changed by the parent), the key state and the screen
// position of the current message.
struct NMJORVELLINK {
  NMHDR hdr;
  LONG result;
  DWORD key_state;
  LONG x;
  LONG y;
};

// The line under the address in the box of a link that could not open.
inline constexpr const char* kLinkOpenFailedMessage = "Die Adresse konnte nicht geöffnet werden.";

class CJorvelLinkCtrl : public CWnd {
 public:
  CJorvelLinkCtrl();
  ~CJorvelLinkCtrl() override;

  // The address to open (null means empty); repaints when the window exists.
  void SetURL(const char* url);
  // The text painted (null means empty); repaints when the window exists.
  void SetText(const char* text);
  // The tooltip text (null means empty).
  void SetToolTip(const char* text);

  // Attaches to a control of `parent` and sets the link up.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  // Opens the target (the link text when no target is set) in the browser
  // of the registry's open command for web addresses, after asking the
  // parent (kLinkNotifyBeforeOpen). True when the browser was started.
  // When it cannot start, or later ends with a failure, a message box over
  // the window names the address (kLinkOpenFailedMessage).
  bool OpenTarget();

  bool IsVisited() const { return (m_state & kVisited) != 0; }
  // True while a started browser runs and its end is awaited.
  bool IsWatchingBrowser() const { return !m_openers.empty(); }
  const std::string& URL() const { return m_url; }
  const std::string& Text() const { return m_text; }
  const std::string& ToolTipText() const { return m_tooltip_text; }
  // The text colour the next paint uses.
  COLORREF CurrentTextColor() const;

  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  void PreSubclassWindow() override;

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnKillFocus(CWnd* new_focus);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hit_test, UINT message);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnSetFocus(CWnd* old_focus);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnMButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnMButtonDown(UINT flags, CPoint point);
  afx_msg void OnMButtonUp(UINT flags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  afx_msg LRESULT OnMouseHover(WPARAM, LPARAM);
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  enum : DWORD {
    kHoverLook = 1u << 0,
    kVisited = 1u << 2,
    kToolTipActive = 1u << 4,
    kRightDrag = 1u << 24,
    kDoubleClickSeen = 1u << 25,
    kTargetSet = 1u << 28,
    kTracked = 1u << 29,
    kPressed = 1u << 30,
    kButtonHeld = 1u << 31,
  };

  void SetUp();
  void UpdateToolTip();
  // Sends a notification; returns the parent's result (0 without a parent).
  LONG Notify(int code, LONG result);
  void StartDrag(bool right_button);
  void ButtonDown(CPoint point, bool right_button);
  const std::string& OpenedAddress() const { return m_url.empty() ? m_text : m_url; }
  // Watches a started browser until it ends; a failure is reported then.
  void WatchOpener(HANDLE process, const std::string& address);
  void ReportOpenFailure(const std::string& address);

  struct Opener {
    HANDLE process;
    std::string address;
  };
  std::vector<Opener> m_openers;

  std::string m_url;
  std::string m_text;
  std::string m_tooltip_text;
  CToolTipCtrl m_tooltip;
  CFont m_normal_font;
  CFont m_underlined_font;
  COLORREF m_background_colour;
  COLORREF m_disabled_colour;
  COLORREF m_link_colour;
  COLORREF m_hover_colour;
  COLORREF m_visited_colour;
  CPoint m_press_point;
  CRect m_text_rect;
  DWORD m_state = kHoverLook | kToolTipActive;
};

// The browser's open command for web addresses, from the registry
// (HKEY_CLASSES_ROOT\http\shell\open\command); empty when missing.
std::string BrowserOpenCommand();
