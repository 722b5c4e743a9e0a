// Registration of the list and common control classes, drag and drop of
// text, and MsgWaitForMultipleObjects over the kernel's handles.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>

#include "platform/user/internal.h"

namespace user_internal {
// Registers the list and common control classes, runs text drags through Qt on the GUI thread, and
// waits for kernel handles and queued input together by polling both in short turns.
void RegisterComboClass(State& state);
void RegisterListBoxClass(State& state);
void RegisterListViewClass(State& state);
void RegisterProgressClass(State& state);
void RegisterToolTipClass(State& state);
void RegisterTreeViewClass(State& state);
void RegisterTabClass(State& state);

void RegisterCommonClasses(State& state) {
  RegisterComboClass(state);
  RegisterListBoxClass(state);
  RegisterListViewClass(state);
  RegisterProgressClass(state);
  RegisterToolTipClass(state);
  RegisterTreeViewClass(state);
  RegisterTabClass(state);
}
}  // namespace user_internal

using namespace user_internal;

DWORD DoDragDropText(HWND source, UINT, const char* text, DWORD allowed) {
  return OnGuiThread([&]() -> DWORD {
    QWidget* widget = WidgetOf(source);
    // Offscreen there is no drag and drop to run.
    if (!widget || !text || QGuiApplication::platformName() == "offscreen") return DROPEFFECT_NONE;
    auto* drag = new QDrag(widget);
    auto* data = new QMimeData();
    data->setText(ToQString(text));
    // The same text is offered as a URL too, for targets that take only links or files.
    data->setUrls({QUrl(ToQString(text))});
    drag->setMimeData(data);
    Qt::DropActions actions;
    if (allowed & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (allowed & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (allowed & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    Qt::DropAction done = drag->exec(actions);
    // Any other outcome, such as a cancelled drag, becomes DROPEFFECT_NONE.
    return done == Qt::CopyAction ? DROPEFFECT_COPY : done == Qt::MoveAction ? DROPEFFECT_MOVE
           : done == Qt::LinkAction ? DROPEFFECT_LINK : DROPEFFECT_NONE;
  });
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD mask) {
  uint64_t end = ms == INFINITE ? 0 : TickCount() + ms;
  for (;;) {
    if (count > 0) {
      // Handles are polled without blocking and before the queue, so a signalled handle wins over
      // waiting input, and a timeout of 0 still checks both once.
      DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
      if (r != WAIT_TIMEOUT) return r;
    }
    if (GetQueueStatus(mask) & 0xFFFF) return WAIT_OBJECT_0 + count;
    uint64_t now = TickCount();
    if (ms != INFINITE && now >= end) return WAIT_TIMEOUT;
    // WaitForQueue is not given the handles, so it waits at most 10 ms before they are polled
    // again. With ms = 25 and nothing happening the slices are about 10, 10 and 5. The test above
    // ensures end - now does not wrap.
    uint64_t slice = ms == INFINITE ? 10 : std::min<uint64_t>(end - now, 10);
    if (WaitForQueue(static_cast<DWORD>(slice), mask)) return WAIT_OBJECT_0 + count;
  }
}
