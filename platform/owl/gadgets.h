// Gadgets and gadget windows (OWL's decorations): a control bar of bitmap
// buttons, separators, labels and hosted controls; a status bar with its
// text, hints and the lock-key indicators; a gauge. A button's command
// goes to the frame as WM_COMMAND. UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/window_host.h"

class TGadgetWindow;

enum class TGadgetBorder { None, Plain, Raised, Recessed };

class TGadget {
 public:
  explicit TGadget(int id = 0, TGadgetBorder border = TGadgetBorder::None) : Border(border), id_(id) {}
  virtual ~TGadget() = default;
  TGadget(const TGadget&) = delete;
  TGadget& operator=(const TGadget&) = delete;

  int GetId() const { return id_; }
  // Width and height the gadget asks for in pixels.
  virtual SIZE GetDesiredSize() { return {0, 0}; }
  virtual void SetBounds(const RECT& bounds) { Bounds = bounds; }
  virtual void Paint(HDC dc);
  // Left button pressed and released inside the gadget.
  virtual void Activate() {}
  // The window of the gadget window exists (for gadgets hosting windows).
  virtual void Created() {}
  // The tooltip and hint (string resource id of the module, 0 none).
  virtual int HintId() const { return 0; }
  void Invalidate();

  RECT Bounds{};
  TGadgetBorder Border;
  bool WideAsPossible = false;
  TGadgetWindow* Window = nullptr;

 private:
  int id_;
};

class TSeparatorGadget : public TGadget {
 public:
  explicit TSeparatorGadget(int size = 6) : size_(size) {}
  SIZE GetDesiredSize() override { return {size_, 0}; }

 private:
  int size_;
};

class TTextGadget : public TGadget {
 public:
  enum TAlign { Left, Center, Right };
  TTextGadget(int id = 0, TGadgetBorder border = TGadgetBorder::Recessed, TAlign align = Left, int numChars = 10,
              const char* text = nullptr);
  void SetText(const char* text);
  const std::string& GetText() const { return text_; }
  SIZE GetDesiredSize() override;
  void Paint(HDC dc) override;

 protected:
  TAlign align_;
  int numChars_;
  std::string text_;
};

// A lock-key indicator: its text shows while the key is toggled on.
class TModeGadget : public TTextGadget {
 public:
  TModeGadget(int virtualKey, const char* text);
  void Paint(HDC dc) override;

 private:
  int key_;
};

// A bitmap button: the module's bitmap resource, its command on a click,
// and the module's string of the same id as tooltip and hint.
class TButtonGadget : public TGadget {
 public:
  TButtonGadget(int bitmapId, int command);
  ~TButtonGadget() override;
  SIZE GetDesiredSize() override;
  void Paint(HDC dc) override;
  void Activate() override;
  int HintId() const override { return command_; }
  bool Pressed = false;

 private:
  int bitmapId_;
  int command_;
  HBITMAP bitmap_ = nullptr;
};

// A child window of the gadget window placed in the gadget's bounds. The
// control must be a THostedWindow or made by the caller in Created.
class TControlGadget : public TGadget {
 public:
  explicit TControlGadget(TWindow& control, TGadgetBorder border = TGadgetBorder::None);
  SIZE GetDesiredSize() override;
  void SetBounds(const RECT& bounds) override;
  void Created() override;
  void Paint(HDC) override {}
  TWindow& Control() { return control_; }

 private:
  TWindow& control_;
};

class TGadgetWindow : public THostedWindow {
 public:
  explicit TGadgetWindow(TWindow* parent, TModule* module = nullptr);
  ~TGadgetWindow() override;

  // Takes ownership; gadgets are laid out left to right in order.
  void Insert(TGadget& gadget);
  TGadget* GadgetWithId(int id) const;
  const std::vector<std::unique_ptr<TGadget>>& Gadgets() const { return gadgets_; }
  // The gadget font, points.
  void SetGadgetFont(int pointSize);
  HFONT GadgetFont() const { return font_; }
  int DesiredHeight();
  void LayoutSession();
  bool Create() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool ShowTooltips = false;
  bool HasBorder = false;

 protected:
  virtual void PaintGadgets(HDC dc);
  std::vector<std::unique_ptr<TGadget>> gadgets_;
  HFONT font_ = nullptr;
  HWND tooltip_ = nullptr;
  TGadget* pressed_ = nullptr;
  TGadget* hovered_ = nullptr;
};

class TControlBar : public TGadgetWindow {
 public:
  using TGadgetWindow::TGadgetWindow;
};

// The first gadget is the text; SetText also sets the window text. Hints
// of the control bar's gadgets replace the text while the mouse is on them.
class TMessageBar : public TGadgetWindow {
 public:
  explicit TMessageBar(TWindow* parent, TModule* module = nullptr);
  void SetText(const char* text);
  void SetHintText(const char* hint);  // null: the text again

 private:
  std::string text_;
};

class TStatusBar : public TMessageBar {
 public:
  enum TModeIndicator { CapsLock = 1, NumLock = 2, ScrollLock = 4 };
  TStatusBar(TWindow* parent, TGadgetBorder border, unsigned modeIndicators, TModule* module = nullptr);
  // Gadgets inserted later stand before the mode indicators.
  void InsertBeforeIndicators(TGadget& gadget);

 private:
  size_t indicators_ = 0;
};

// A bar gauge: range, value, LED segments, bar colour. Nothing advances it
// by itself.
class TGauge : public THostedWindow {
 public:
  TGauge(TWindow* parent, const char* title, int id, int x, int y, int w, int h, bool horizontal = true,
         int margin = 1, TModule* module = nullptr);
  void SetRange(int minimum, int maximum);
  void SetValue(int value);
  int GetValue() const { return value_; }
  void SetLed(int spacing, int thickPercent);
  void SetColor(COLORREF color);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool horizontal_;
  int margin_;
  int minimum_ = 0, maximum_ = 100, value_ = 0;
  int ledSpacing_ = 0, ledThick_ = 0;
  COLORREF color_ = RGB(0, 0, 128);
};
