// The test responder: answers modal dialogs, message boxes and property
// sheets, so that every modal path runs without a person.
//
// A responder is a callback. Each modal run (DialogBoxParamA, MessageBoxA,
// PropertySheetA, and the common dialogs built on this layer) calls it once
// on the GUI thread, after WM_INITDIALOG, with the window shown, from inside
// the run's message loop. It can read and set controls (GetDlgItemTextA,
// SendDlgItemMessageA, SimulateClick ...) and must end the run: EndDialog,
// a click on a button, PropSheet_PressButton. When it returns without
// having ended the run, the run goes on as a normal modal loop.
//
// Without a responder, on Qt's offscreen platform, a modal run ends at once
// (a dialog gets WM_COMMAND IDCANCEL, a message box returns its default
// button) so that a test can never hang on an unanswered box.
#pragma once

#include <functional>
#include <string>

#include "platform/kernel/win_types.h"

// kWindow: a modal window of the class layers (the print preview); kMenu:
// a popup menu of TrackPopupMenu (window: its owner; text: the items'
// texts, one a line, separators empty).
enum class ModalKind { kDialog, kMessageBox, kPropertySheet, kCommonDialog, kWindow, kMenu };

struct ModalContext {
  HWND window = nullptr;      // the dialog, box or sheet
  ModalKind kind = ModalKind::kDialog;
  int templateId = 0;         // the dialog's resource id, 0 when it has none
  std::string templateName;   // the dialog's resource name, or empty
  std::string caption;        // Windows-1252
  std::string text;           // a message box's text (Windows-1252), else empty
  UINT type = 0;              // a message box's MB_* flags
};

using ModalResponder = std::function<void(const ModalContext&)>;

// Installs the process-wide responder; an empty function removes it.
// Returns the one it replaces.
ModalResponder SetModalResponder(ModalResponder responder);

// Installs a responder for the lifetime of the object and restores the
// previous one afterwards.
class ScopedModalResponder {
 public:
  explicit ScopedModalResponder(ModalResponder responder);
  ~ScopedModalResponder();
  ScopedModalResponder(const ScopedModalResponder&) = delete;
  ScopedModalResponder& operator=(const ScopedModalResponder&) = delete;

 private:
  ModalResponder previous_;
};

// Called by a modal run once its window is up. Runs the responder, or, with
// none on the offscreen platform, returns false so the run ends itself.
// Returns true when a responder ran. For modal runs built on this layer.
bool InvokeModalResponder(const ModalContext& context);

// Answers the popup menu being tracked: the command chosen (0: none).
void ChooseMenuItem(UINT id);

// True when there is no responder and Qt runs offscreen: nobody could answer.
bool ModalRunsUnattended();

// The window of the innermost modal run still going on, null when none.
// For tests that must end a run nobody answered. GUI thread.
HWND CurrentModalWindow();

// Input as a user gives it: these go through Qt to the widget, the layer
// turns them into WM_* messages in the window thread's queue, and they take
// effect only when a message loop dispatches them. GUI thread only.
void SimulateClick(HWND window, int x = -1, int y = -1);  // -1: the centre
void SimulateDoubleClick(HWND window, int x = -1, int y = -1);
void SimulateKey(HWND window, UINT virtualKey, bool withControl = false, bool withShift = false);
void SimulateText(HWND window, const char* text);  // Windows-1252, one key per character

// Dispatches every message pending for this thread (translated, and
// through IsDialogMessageA for dialogs), then returns. GUI thread.
void ProcessPendingMessages();

// Serves this thread's queue until `done` returns true or `timeoutMs`
// passed; returns done(). For waiting on a worker in a test.
bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Grabs the window with its children to a PNG file. False on failure.
BOOL GrabWindowToPng(HWND window, const char* path);
