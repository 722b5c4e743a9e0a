// COMBOBOX: drop-down lists and drop-downs with an edit field, sorted or
// not. CBN_SELCHANGE follows the user's choice only, never CB_SETCURSEL.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <cstring>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"
#include "platform/user/list_items.h"

namespace user_internal {
namespace {

// Per-window state that ComboProc, the signal handlers and Quiet share. items runs parallel to the
// rows of the QComboBox: row n of the widget is items[n], so each insert, delete or reset has to
// change both. The widget shows the text, while items keeps the original string and the caller's
// item data. programmatic is true while a message handler is changing the widget.
struct ComboData : ControlData {
  std::vector<ListItem> items;
  bool programmatic = false;
};

// Creates the data on first use, so callers need no set-up step; null means that the window itself
// is gone.
ComboData* DataOf(HWND window) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<ComboData>();
  return static_cast<ComboData*>(w->control.get());
}

// Scope guard for changes that come from a message and not from the user. It blocks the widget's
// signals and raises programmatic, then undoes both on leaving the scope. The old blocking state
// is put back, but the flag simply drops to false, so an inner guard would end the outer one's
// flag early. box may be null, data may not.
struct Quiet {
  QComboBox* box;
  ComboData* data;
  bool oldBlock;
  Quiet(QComboBox* b, ComboData* d) : box(b), data(d), oldBlock(b ? b->blockSignals(true) : false) {
    data->programmatic = true;
  }
  ~Quiet() {
    if (box) box->blockSignals(oldBlock);
    data->programmatic = false;
  }
};

class ComboBox : public Hosted<QComboBox> {
 public:
  using Hosted<QComboBox>::Hosted;

 protected:
  // A focused drop-down list shows its text highlighted, as the system's
  // does; one with an edit field shows the caret instead.
  void paintStandard(QPaintEvent* event) override {
    if (isEditable() || !hasFocus()) {
      QComboBox::paintEvent(event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The order matters: frame and arrow first, then the highlight over the text field, then the
    // label, which the fill would otherwise cover.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, gdi_bridge::ColorOf(GetSysColor(COLOR_HIGHLIGHT)));
    const QColor text = gdi_bridge::ColorOf(GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The highlight colour goes into three palette roles, so the label comes out right whichever
    // of them the style uses for its text.
    option.palette.setColor(QPalette::ButtonText, text);
    option.palette.setColor(QPalette::Text, text);
    option.palette.setColor(QPalette::WindowText, text);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

QWidget* MakeCombo(HWND handle, const CREATESTRUCTA& cs) {
  auto* box = new ComboBox();
  box->hwnd = handle;
  // The low two bits hold the combo type: 1 is CBS_SIMPLE, 2 is CBS_DROPDOWN and 3 is
  // CBS_DROPDOWNLIST, so 3 leaves the box without an edit field.
  DWORD type = static_cast<DWORD>(cs.style) & 3;
  box->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
  // With another policy, Enter in the edit field would add a row to the widget that items doesn't
  // have, and the indexes of the two would drift apart.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(30);
  if (box->lineEdit()) {
    // textEdited reports typing but not setEditText, so restoring or setting the text from
    // ComboProc sends no edit notifications.
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, [handle](const QString&) {
      NotifyParent(handle, CBN_EDITUPDATE);
      NotifyParent(handle, CBN_EDITCHANGE);
    });
  }
  // activated comes from a choice by the user, also when the same row is picked again;
  // setCurrentIndex doesn't raise it. The handler keeps the window handle and looks the data up
  // anew, so a window that has gone just ends the call.
  QObject::connect(box, QOverload<int>::of(&QComboBox::activated), [handle](int) {
    ComboData* d = DataOf(handle);
    if (!d || d->programmatic) return;
    NotifyParent(handle, CBN_SELCHANGE);
    NotifyParent(handle, CBN_SELENDOK);
  });
  return box;
}

// Copies the text with its closing zero and returns the length without it: "abc" writes 4 bytes
// and returns 3. No buffer size is passed, so the caller must provide CB_GETLBTEXTLEN plus one
// bytes.
LRESULT CopyText(const std::string& text, LPARAM buffer) {
  if (!buffer) return CB_ERR;
  std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

LRESULT CALLBACK ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  ComboData* d = DataOf(window);
  auto* box = qobject_cast<QComboBox*>(WidgetOf(window));
  auto& items = d->items;
  // Taken before the message changes anything; a case that alters items must read items.size()
  // again for its result.
  int count = static_cast<int>(items.size());
  // The cast to int turns an index of -1, which arrives as a huge WPARAM, back into a negative
  // number, so it is refused here.
  auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
  auto text = [](LPARAM p) { return std::string(p ? reinterpret_cast<const char*>(p) : ""); };
  switch (message) {
    case WM_CREATE:
      if (box) {
        // The template's height includes the dropped list.
        int height = box->sizeHint().height();
        // Shrinks the closed box to one row but never enlarges it: a template height of 100 with a
        // hint of 24 gives 24.
        if (box->height() > height) box->resize(box->width(), height);
      }
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      std::string s = text(lParam);
      int index;
      if (message == CB_ADDSTRING) index = (w->style & CBS_SORT) ? SortedPosition(items, s) : count;
      else index = static_cast<int>(static_cast<int32_t>(wParam)) < 0 ? count : static_cast<int>(wParam);
      if (index > count) return CB_ERR;
      items.insert(items.begin() + index, ListItem{s, 0});
      if (box) {
        Quiet q(box, d);
        // Qt selects the first row put into an empty box and copies its text into the edit field.
        // Selection and text are therefore read first and put back after the insert. An existing
        // selection needs no help, as Qt moves it along with its row.
        int current = box->currentIndex();
        QString edit = box->isEditable() ? box->currentText() : QString();
        box->insertItem(index, ToQString(s));
        if (current < 0) box->setCurrentIndex(-1);
        if (box->isEditable()) box->setEditText(edit);
      }
      return index;
    }
    case CB_DELETESTRING: {
      if (!valid(wParam)) return CB_ERR;
      items.erase(items.begin() + static_cast<int>(wParam));
      if (box) {
        Quiet q(box, d);
        // Has to be read before the removal, because Qt then moves the selection to a neighbouring
        // row. Deleting the selected item must leave nothing selected, though text in the edit
        // field stays.
        bool wasCurrent = box->currentIndex() == static_cast<int>(wParam);
        QString edit = box->isEditable() ? box->currentText() : QString();
        box->removeItem(static_cast<int>(wParam));
        if (wasCurrent) box->setCurrentIndex(-1);
        if (box->isEditable()) box->setEditText(edit);
      }
      return static_cast<LRESULT>(items.size());
    }
    case CB_RESETCONTENT:
      items.clear();
      if (box) {
        Quiet q(box, d);
        box->clear();
        if (box->isEditable()) box->setEditText(QString());
      }
      return CB_OKAY;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return box ? box->currentIndex() : CB_ERR;
    case CB_SETCURSEL: {
      int index = static_cast<int>(static_cast<int32_t>(wParam));
      // An index outside the list, -1 included, clears the selection and the edit text, and
      // returns CB_ERR.
      bool ok = valid(wParam);
      if (box) {
        Quiet q(box, d);
        box->setCurrentIndex(ok ? index : -1);
        if (!ok && box->isEditable()) box->setEditText(QString());
      }
      return ok ? index : CB_ERR;
    }
    case CB_GETLBTEXT:
      return valid(wParam) ? CopyText(items[wParam].text, lParam) : CB_ERR;
    case CB_GETLBTEXTLEN:
      return valid(wParam) ? static_cast<LRESULT>(items[wParam].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
      return valid(wParam) ? items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(wParam)) return CB_ERR;
      items[wParam].data = lParam;
      return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return FindItem(items, static_cast<int>(static_cast<int32_t>(wParam)), text(lParam), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      int index = FindItem(items, static_cast<int>(static_cast<int32_t>(wParam)), text(lParam), false);
      // Without a match the current selection stays as it was.
      if (index >= 0 && box) {
        Quiet q(box, d);
        box->setCurrentIndex(index);
      }
      return index;
    }
    case CB_SHOWDROPDOWN:
      if (box) {
        if (wParam) box->showPopup();
        else box->hidePopup();
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return box && box->view() && box->view()->isVisible();
    case CB_LIMITTEXT:
      // A limit of 0 means the largest one, 32767, and higher values are cut to it: 40000 becomes
      // 32767.
      if (box && box->lineEdit()) box->lineEdit()->setMaxLength(wParam ? static_cast<int>(std::min<WPARAM>(wParam, 32767)) : 32767);
      return TRUE;
    case EM_SETSEL:
      // The dialog manager selects the edit field's text on Tab.
      return ComboProc(window, CB_SETEDITSEL, 0,
                       MAKELPARAM(static_cast<WORD>(wParam), static_cast<WORD>(lParam)));
    case CB_SETEDITSEL:
      if (box && box->lineEdit()) {
        // The words are read as signed, so 0xFFFF becomes -1. A negative start removes the
        // selection; a negative end stands for the end of the text. With 5 characters, start 2 and
        // end -1 select 3 characters.
        int start = static_cast<short>(LOWORD(lParam)), end = static_cast<short>(HIWORD(lParam));
        int len = static_cast<int>(box->lineEdit()->text().size());
        if (start < 0) box->lineEdit()->deselect();
        else box->lineEdit()->setSelection(start, (end < 0 ? len : std::min(end, len)) - start);
      }
      return TRUE;
    case CB_GETEDITSEL: {
      int start = 0, end = 0;
      if (box && box->lineEdit()) {
        start = box->lineEdit()->selectionStart();
        // selectionStart() is -1 when nothing is selected; both ends then report the caret.
        if (start < 0) start = end = box->lineEdit()->cursorPosition();
        else end = start + static_cast<int>(box->lineEdit()->selectedText().size());
      }
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return MAKELRESULT(start, end);
    }
    case CB_SETEXTENDEDUI: case CB_SETDROPPEDWIDTH: case CB_SETHORIZONTALEXTENT: case CB_INITSTORAGE:
    case CB_SETITEMHEIGHT:
      return CB_OKAY;
    case CB_GETITEMHEIGHT:
      return box ? box->fontMetrics().height() + 2 : 13;
    case WM_SETTEXT: {
      DefWindowProcA(window, message, wParam, lParam);
      if (!box) return TRUE;
      Quiet q(box, d);
      if (box->isEditable()) {
        box->setEditText(ToQString(w->text));
        return TRUE;
      }
      // A box without an edit field can't show free text, so the new text must match an item
      // exactly; w->text was filled by the DefWindowProcA call above.
      int index = FindItem(items, -1, w->text, true);
      box->setCurrentIndex(index);
      return index >= 0 ? TRUE : CB_ERR;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // A drop-down list answers from items and not from the widget, so the caller gets back the
      // bytes it once added.
      std::string s = box ? (box->isEditable() ? FromQString(box->currentText())
                                                : (box->currentIndex() >= 0 ? items[static_cast<size_t>(box->currentIndex())].text : std::string()))
                          : std::string();
      // One byte is kept for the closing zero: a buffer of 4 receives "abc" from "abcdef", and the
      // result is 3.
      size_t n = std::min(s.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buffer, s.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      char buffer[4096];
      return ComboProc(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    }
    case WM_GETDLGCODE:
      // DLGC_HASSETSEL announces that EM_SETSEL is understood, which holds just for a box with an
      // edit field.
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (box && box->isEditable() ? DLGC_HASSETSEL : 0);
    case WM_SETFOCUS:
      NotifyParent(window, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(window, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR:
      ReplayInput(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterComboClass(State& state) { AddClass(state, "COMBOBOX", ComboProc, MakeCombo); }

}  // namespace user_internal
