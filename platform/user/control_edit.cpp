// EDIT: single-line (QLineEdit) and multi-line (QPlainTextEdit) edit
// controls. EN_UPDATE and EN_CHANGE follow user edits, EM_REPLACESEL and,
// for single-line edits, WM_SETTEXT, as in Win32.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <cstring>

#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"

namespace user_internal {
namespace {

// modified answers EM_GETMODIFY. limit holds back typed characters in WM_CHAR, and EM_LIMITTEXT
// also hands it to a single-line widget.
struct EditData : ControlData {
  bool modified = false;
  int limit = 30000;
};

// Unlike its namesake for combo boxes this creates nothing: w->control must exist. EditProc sees
// to that on each message, and the signal handlers test it themselves.
EditData* DataOf(Window* w) { return static_cast<EditData*>(w->control.get()); }

// The multi-line widget holds a line break as a single "\n", so "a\r\nb" shrinks from 4 characters
// to 3. Single-line text passes unchanged.
QString ToEditText(const std::string& text, bool multiline) {
  QString q = ToQString(text);
  if (multiline) q.replace("\r\n", "\n");
  return q;
}

// The way back from ToEditText. WM_GETTEXT and WM_GETTEXTLENGTH both use it, so the length they
// report includes the CR of each break.
std::string FromEditText(const QString& text, bool multiline) {
  QString q = text;
  if (multiline) q.replace("\n", "\r\n");
  return FromQString(q);
}

// Multi-line edits count each line break as the two characters CR LF, as
// in the text they hand out; the widget counts one.
int ToOuterPosition(const QString& text, int position) {
  // Adds one for each break before the position: in "a\nb" the widget's 2, just before the b,
  // becomes 3.
  int outer = position;
  for (int i = 0; i < position && i < text.size(); ++i) outer += text[i] == QLatin1Char('\n') ? 1 : 0;
  return outer;
}

// The widget position of an outer one; a position between CR and LF stays
// before the break.
int ToWidgetPosition(const QString& text, int outer) {
  int at = 0;
  for (int i = 0; i < text.size(); ++i) {
    const int step = text[i] == QLatin1Char('\n') ? 2 : 1;
    // Stops at the character that would step past the wanted position. In "a\nb" both 1 and 2 give
    // 1, and 3 gives 2; anything beyond the end gives the text's size.
    if (at + step > outer) return i;
    at += step;
  }
  return static_cast<int>(text.size());
}

void Changed(HWND window) {
  NotifyParent(window, EN_UPDATE);
  NotifyParent(window, EN_CHANGE);
}

QWidget* MakeEdit(HWND handle, const CREATESTRUCTA& cs) {
  DWORD style = static_cast<DWORD>(cs.style);
  QString text = ToEditText(cs.lpszName ? cs.lpszName : "", style & ES_MULTILINE);
  if (style & ES_MULTILINE) {
    auto* edit = new Hosted<QPlainTextEdit>();
    edit->hwnd = handle;
    // Set before contentsChange is connected, so the initial text neither marks the edit as
    // modified nor notifies the parent.
    edit->setPlainText(text);
    edit->setReadOnly(style & ES_READONLY);
    // Either horizontal scrolling style turns word wrap off; without them lines wrap at the width
    // of the widget.
    edit->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                   : QPlainTextEdit::WidgetWidth);
    edit->setTabChangesFocus(true);
    // contentsChange fires for changes made by the program as well as by the user. Message
    // handlers that must stay silent set the programmatic property around their change, and this
    // handler then leaves early. Calls that removed and added nothing are dropped too, as is
    // anything during the window's destruction.
    QObject::connect(edit->document(), &QTextDocument::contentsChange, [handle](int, int removed, int added) {
      Window* w = FindWindowData(handle);
      if (!w || !w->control || (removed == 0 && added == 0)) return;
      if (w->destroying) return;
      auto* e = qobject_cast<QPlainTextEdit*>(WidgetOf(handle));
      if (e && e->property("vorlan.programmatic").toBool()) return;
      DataOf(w)->modified = true;
      Changed(handle);
    });
    return edit;
  }
  auto* edit = new Hosted<QLineEdit>();
  edit->hwnd = handle;
  edit->setText(text);
  edit->setReadOnly(style & ES_READONLY);
  if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
  edit->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
  edit->setFrame(true);
  // No programmatic mark is needed here, since setText doesn't raise textEdited.
  QObject::connect(edit, &QLineEdit::textEdited, [handle](const QString&) {
    Window* w = FindWindowData(handle);
    if (!w || !w->control) return;
    DataOf(w)->modified = true;
    Changed(handle);
  });
  return edit;
}

void SetProgrammatic(QWidget* widget, bool on) { widget->setProperty("vorlan.programmatic", on); }

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  // The state is made with the first message that arrives; until then the handlers connected in
  // MakeEdit find no control and do nothing.
  if (!w->control) w->control = std::make_unique<EditData>();
  EditData* data = DataOf(w);
  QWidget* widget = WidgetOf(window);
  auto* line = qobject_cast<QLineEdit*>(widget);
  auto* multi = qobject_cast<QPlainTextEdit*>(widget);
  bool multiline = multi != nullptr;
  // Text in the widget's own form, with "\n" for breaks, and empty when there is no widget.
  // Positions from callers must be converted before they are used with it.
  auto text = [&]() -> QString { return line ? line->text() : multi ? multi->toPlainText() : QString(); };
  switch (message) {
    case WM_SETTEXT: {
      QString q = ToEditText(lParam ? reinterpret_cast<const char*>(lParam) : "", multiline);
      // Cleared even when the text turns out to be the same and the function returns early without
      // notifying.
      data->modified = false;
      if (line) {
        if (line->text() == q) return TRUE;
        line->setText(q);
        Changed(window);
      } else if (multi) {
        // Mutes the contentsChange handler, so replacing the text of a multi-line edit sends no
        // EN_UPDATE or EN_CHANGE and leaves modified false.
        SetProgrammatic(multi, true);
        multi->setPlainText(q);
        SetProgrammatic(multi, false);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      std::string s = FromEditText(text(), multiline);
      size_t n = std::min(s.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buffer, s.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(FromEditText(text(), multiline).size());
    case EM_LIMITTEXT: {
      // 0 asks for the largest limit. data->limit keeps the full number for EM_GETLIMITTEXT, while
      // a single-line widget gets at most 32767.
      int limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
      data->limit = limit;
      if (line) line->setMaxLength(std::min(limit, 32767));
      return 0;
    }
    case EM_GETLIMITTEXT:
      return data->limit;
    case EM_SETSEL: {
      int start = static_cast<int>(static_cast<int32_t>(wParam));
      int end = static_cast<int>(static_cast<int32_t>(lParam));
      const QString current = text();
      int length = static_cast<int>(current.size());
      if (start < 0) {
        if (line) line->deselect();
        return 0;
      }
      // length is already a widget position, so a negative end takes it without conversion; a
      // given end in a multi-line edit still counts CR LF as two.
      if (end < 0) end = length;
      else if (multi) end = ToWidgetPosition(current, end);
      if (multi) start = ToWidgetPosition(current, start);
      // Both ends are clamped to the text, as QTextCursor refuses positions outside the document.
      // In a multi-line "a\nb", 3 to 4 becomes 2 to 3 and selects the b.
      end = std::min(end, length);
      start = std::min(start, length);
      if (line) {
        line->setSelection(start, end - start);
      } else if (multi) {
        QTextCursor c = multi->textCursor();
        // The first call sets anchor and caret, the second moves just the caret, so the caret ends
        // up at end. The cursor is a copy and takes effect through setTextCursor.
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        multi->setTextCursor(c);
      }
      return 0;
    }
    case EM_GETSEL: {
      int start = 0, end = 0;
      if (line) {
        if (line->hasSelectedText()) {
          start = line->selectionStart();
          end = start + static_cast<int>(line->selectedText().size());
        } else {
          // With nothing selected, both ends report the caret.
          start = end = line->cursorPosition();
        }
      } else if (multi) {
        QTextCursor c = multi->textCursor();
        const QString current = text();
        start = ToOuterPosition(current, c.selectionStart());
        end = ToOuterPosition(current, c.selectionEnd());
      }
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The result packs each end into 16 bits; larger positions come through whole in the two
      // DWORDs above.
      return MAKELRESULT(start, end);
    }
    case EM_REPLACESEL: {
      QString q = ToEditText(lParam ? reinterpret_cast<const char*>(lParam) : "", multiline);
      if (line) line->insert(q);
      else if (multi) {
        // Keeps the contentsChange handler quiet, so that a multi-line edit sends its
        // notifications once, from the Changed call below.
        SetProgrammatic(multi, true);
        multi->insertPlainText(q);
        SetProgrammatic(multi, false);
      }
      Changed(window);
      return 0;
    }
    case EM_GETMODIFY:
      return data->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      data->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      if (line) line->setReadOnly(wParam != 0);
      if (multi) multi->setReadOnly(wParam != 0);
      // The style bit has to follow the widget, because WM_STYLECHANGED_INTERNAL sets read-only
      // again from w->style and would otherwise undo this.
      if (wParam) w->style |= ES_READONLY; else w->style &= ~static_cast<DWORD>(ES_READONLY);
      return TRUE;
    case EM_SETPASSWORDCHAR:
      if (line) line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
      return 0;
    case EM_GETLINECOUNT:
      return multi ? multi->document()->blockCount() : 1;
    case EM_LINEINDEX: {
      if (!multi) return 0;
      int lineNumber = static_cast<int>(static_cast<int32_t>(wParam));
      // A negative number asks for the line with the caret; lines are text blocks counted from 0.
      if (lineNumber < 0) lineNumber = multi->textCursor().blockNumber();
      QTextBlock b = multi->document()->findBlockByNumber(lineNumber);
      if (!b.isValid()) return -1;
      // Positions count "\r\n" as two characters.
      return b.position() + lineNumber;
    }
    case EM_LINELENGTH:
      if (!multi) return text().size();
      // The length of a block includes its separator, so "abc" counts 4 and gives 3.
      return multi->textCursor().block().length() - 1;
    case EM_CANUNDO:
      return line ? line->isUndoAvailable() : multi ? multi->document()->isUndoAvailable() : 0;
    case EM_UNDO: case WM_UNDO:
      if (line) line->undo();
      if (multi) multi->undo();
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      if (multi) multi->document()->clearUndoRedoStacks();
      return 0;
    case EM_SCROLLCARET:
      if (multi) multi->ensureCursorVisible();
      return 0;
    // These run without the programmatic mark: a cut or paste that changes a multi-line edit
    // passes through the contentsChange handler, which sets modified and tells the parent.
    case WM_CUT: if (line) line->cut(); if (multi) multi->cut(); return 0;
    case WM_COPY: if (line) line->copy(); if (multi) multi->copy(); return 0;
    case WM_PASTE: if (line) line->paste(); if (multi) multi->paste(); return 0;
    case WM_CLEAR: if (line) line->del(); if (multi) multi->textCursor().removeSelectedText(); return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Claims Enter for an edit that wants line breaks; otherwise the key stays with the dialog
      // manager.
      if (multiline && (w->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      NotifyParent(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(window, EN_KILLFOCUS);
      return 0;
    case WM_STYLECHANGED_INTERNAL:
      if (line) {
        line->setReadOnly(w->style & ES_READONLY);
        line->setAlignment((w->style & ES_RIGHT) ? Qt::AlignRight : (w->style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
      }
      return 0;
    case WM_CHAR:
      // At the limit, printable characters and tabs are dropped, but other control characters
      // pass, so Backspace (8) still works in a full edit.
      if (static_cast<int>(text().size()) >= data->limit && (wParam >= 0x20 || wParam == '\t')) return 0;
      // A multi-line edit takes the tab character as text; it only gets it
      // when it asked the dialog manager for the Tab key.
      if (multi && wParam == '\t') {
        // insertPlainText works on a read-only widget too, hence the test. Replaying the key
        // instead would move the focus, as MakeEdit turned on setTabChangesFocus.
        if (!multi->isReadOnly()) multi->insertPlainText(QStringLiteral("\t"));
        return 0;
      }
      ReplayInput(window, message, wParam, lParam);
      return 0;
    case WM_KEYDOWN: case WM_KEYUP:
      // Tab comes as the character above; the widget itself would move
      // the focus on.
      if (multi && wParam == VK_TAB) return 0;
      ReplayInput(window, message, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP:
      ReplayInput(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterEditClass(State& state) { AddClass(state, "EDIT", EditProc, MakeEdit); }

}  // namespace user_internal
