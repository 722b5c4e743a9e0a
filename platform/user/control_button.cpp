// BUTTON: push and default push buttons, check boxes, radio buttons (auto
// ones check themselves and clear the others of their group), group boxes.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <type_traits>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/focus_cues.h"
#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"

namespace user_internal {
namespace {

DWORD TypeOf(DWORD style) { return style & BS_TYPEMASK; }

bool IsAuto(DWORD type) {
  return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_AUTO3STATE;
}

// The push button that looks like the default one: the focused push
// button, else the dialog's default button.
bool ShowsDefaultFrame(const QPushButton* button) {
  if (button->hasFocus()) return true;
  if (!button->isDefault()) return false;
  const QWidget* focus = QApplication::focusWidget();
  return !(focus && focus != button && qobject_cast<const QPushButton*>(focus) &&
           focus->window() == button->window());
}

// The default look moves with the focus between push buttons.
void RepaintDefaultButtons(QWidget* button) {
  for (QPushButton* other : button->window()->findChildren<QPushButton*>())
    if (other->isDefault()) other->update();
}

template <class Base>
class Button : public Hosted<Base> {
 public:
  using Hosted<Base>::Hosted;
  bool automatic = false;

 protected:
  // Qt's picture with the system's focus cues: the dotted rectangle inside
  // a push button and the heavier frame of the default one; around the
  // text of a check box or radio button.
  void paintStandard(QPaintEvent* event) override {
    Base::paintEvent(event);
    QPainter painter(this);
    if constexpr (std::is_same_v<Base, QPushButton>) {
      if (ShowsDefaultFrame(this)) PaintDefaultButtonFrame(painter, this->rect());
      if (this->hasFocus()) PaintFocusRect(painter, this->rect().adjusted(4, 4, -4, -4));
    } else {
      if (!this->hasFocus() || this->text().isEmpty()) return;
      QStyleOptionButton option;
      this->initStyleOption(&option);
      constexpr QStyle::SubElement element = std::is_same_v<Base, QCheckBox> ? QStyle::SE_CheckBoxFocusRect
                                                                             : QStyle::SE_RadioButtonFocusRect;
      PaintFocusRect(painter, this->style()->subElementRect(element, &option, this));
    }
  }
  void focusInEvent(QFocusEvent* event) override {
    Base::focusInEvent(event);
    if constexpr (std::is_same_v<Base, QPushButton>) RepaintDefaultButtons(this);
  }
  void focusOutEvent(QFocusEvent* event) override {
    Base::focusOutEvent(event);
    if constexpr (std::is_same_v<Base, QPushButton>) RepaintDefaultButtons(this);
  }

  void nextCheckState() override {
    if (automatic) Base::nextCheckState();
  }
  // A button takes a click anywhere in its rectangle, as the system's do;
  // Qt's check boxes and radio buttons only take one on the box and text.
  bool hitButton(const QPoint& position) const override { return this->rect().contains(position); }
};

// A group box as the system draws it: an etched frame with the title on
// it, and nothing filled inside (the dialog's background shows through).
class GroupFrame : public Hosted<QGroupBox> {
 public:
  using Hosted<QGroupBox>::Hosted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!PaintThroughProcedure(hwnd, this, event, [this] { PaintFrame(); })) PaintFrame();
  }

 private:
  void PaintFrame() {
    QPainter painter(this);
    QFontMetrics metrics(font());
    QRect frame = rect().adjusted(0, metrics.height() / 2, -2, -2);
    painter.setPen(gdi_bridge::ColorOf(GetSysColor(COLOR_BTNSHADOW)));
    painter.drawRect(frame);
    painter.setPen(gdi_bridge::ColorOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
    painter.drawRect(frame.translated(1, 1));
    QString text = title();
    if (text.isEmpty()) return;
    QRect label(8, 0, metrics.horizontalAdvance(QString(text).remove('&')) + 4, metrics.height());
    painter.fillRect(label, palette().window());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic, text);
  }
};

void ClearRadioGroup(HWND button) {
  // The group runs from the nearest WS_GROUP sibling at or before the
  // button to the next WS_GROUP sibling.
  Window* w = FindWindowData(button);
  Window* parent = w ? FindWindowData(w->parent) : nullptr;
  if (!parent) return;
  const auto& list = parent->children;
  size_t index = 0;
  while (index < list.size() && list[index] != button) ++index;
  size_t first = index;
  while (first > 0) {
    Window* s = FindWindowData(list[first]);
    if (s && (s->style & WS_GROUP)) break;
    --first;
  }
  for (size_t i = first; i < list.size(); ++i) {
    Window* s = FindWindowData(list[i]);
    if (!s) continue;
    if (i > first && (s->style & WS_GROUP)) break;
    if (list[i] != button && s->windowClass == w->windowClass && TypeOf(s->style) == BS_AUTORADIOBUTTON)
      SendMessageA(list[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

QAbstractButton* AsButton(HWND window) { return qobject_cast<QAbstractButton*>(WidgetOf(window)); }

QString Label(const std::string& text) {
  // "&x" marks a mnemonic in Win32 and in Qt alike.
  return ToQString(text);
}

// Qt draws the button's "&x" underlined and would also make Alt+x a
// shortcut of its own; the dialog manager (IsDialogMessageA) answers
// Alt+x instead, so that a text and a button with one letter take turns.
void SetLabel(QAbstractButton* button, const QString& text) {
  button->setText(text);
  button->setShortcut(QKeySequence());
}

QWidget* MakeButton(HWND handle, const CREATESTRUCTA& cs) {
  DWORD type = TypeOf(static_cast<DWORD>(cs.style));
  QString text = Label(cs.lpszName ? cs.lpszName : "");
  QWidget* widget = nullptr;
  if (type == BS_GROUPBOX) {
    auto* box = new GroupFrame(text);
    box->hwnd = handle;
    box->setFocusPolicy(Qt::NoFocus);
    widget = box;
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
    auto* box = new Button<QCheckBox>(text);
    box->hwnd = handle;
    box->automatic = IsAuto(type);
    box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    widget = box;
  } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    auto* radio = new Button<QRadioButton>(text);
    radio->hwnd = handle;
    radio->automatic = type == BS_AUTORADIOBUTTON;
    radio->setAutoExclusive(false);
    widget = radio;
  } else {
    auto* push = new Button<QPushButton>(text);
    push->hwnd = handle;
    push->automatic = false;
    push->setAutoDefault(false);
    push->setDefault(type == BS_DEFPUSHBUTTON);
    widget = push;
  }
  if (!(cs.style & WS_TABSTOP) && type != BS_GROUPBOX) widget->setFocusPolicy(Qt::ClickFocus);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setShortcut(QKeySequence());
    QObject::connect(button, &QAbstractButton::clicked, [handle] {
      Window* w = FindWindowData(handle);
      if (!w) return;
      if (TypeOf(w->style) == BS_AUTORADIOBUTTON) {
        SendMessageA(handle, BM_SETCHECK, BST_CHECKED, 0);
        ClearRadioGroup(handle);
      }
      NotifyParent(handle, BN_CLICKED);
    });
  }
  return widget;
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  QAbstractButton* button = AsButton(window);
  DWORD type = TypeOf(w->style);
  switch (message) {
    case WM_SETTEXT: {
      DefWindowProcA(window, message, wParam, lParam);
      QString text = Label(w->text);
      if (button) SetLabel(button, text);
      else if (auto* box = qobject_cast<QGroupBox*>(WidgetOf(window))) box->setTitle(text);
      return TRUE;
    }
    case BM_GETCHECK:
      if (!button || !button->isCheckable()) return BST_UNCHECKED;
      if (auto* box = qobject_cast<QCheckBox*>(button)) {
        Qt::CheckState s = box->checkState();
        return s == Qt::Checked ? BST_CHECKED : s == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED;
      }
      return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      if (!button) return 0;
      if (auto* box = qobject_cast<QCheckBox*>(button)) {
        box->setCheckState(wParam == BST_CHECKED ? Qt::Checked
                           : wParam == BST_INDETERMINATE && box->isTristate() ? Qt::PartiallyChecked
                                                                               : Qt::Unchecked);
      } else if (button->isCheckable()) {
        button->setChecked(wParam == BST_CHECKED);
      }
      return 0;
    case BM_GETSTATE: {
      LRESULT state = ButtonProc(window, BM_GETCHECK, 0, 0);
      if (button && button->isDown()) state |= BST_PUSHED;
      if (button && button->hasFocus()) state |= BST_FOCUS;
      return state;
    }
    case BM_SETSTATE:
      if (button) button->setDown(wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD newType = static_cast<DWORD>(wParam) & BS_TYPEMASK;
      w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | newType;
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setDefault(newType == BS_DEFPUSHBUTTON);
      return 0;
    }
    case BM_CLICK:
      if (button && button->isEnabled()) button->click();
      return 0;
    case WM_GETDLGCODE:
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_SETFOCUS:
      if (w->style & BS_NOTIFY) NotifyParent(window, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (w->style & BS_NOTIFY) NotifyParent(window, BN_KILLFOCUS);
      return 0;
    case WM_STYLECHANGED_INTERNAL:
      if (auto* push = qobject_cast<QPushButton*>(button)) push->setDefault(type == BS_DEFPUSHBUTTON);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP:
      ReplayInput(window, message, wParam, lParam);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterButtonClass(State& state) { AddClass(state, "BUTTON", ButtonProc, MakeButton); }

}  // namespace user_internal
