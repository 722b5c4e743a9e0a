// TThread over the kernel layer's threads.
#include "platform/owl/thread.h"

TThread::TThread() = default;

TThread::~TThread() {
  if (handle_) {
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
  }
}

DWORD WINAPI TThread::Entry(LPVOID self) {
  TThread* thread = static_cast<TThread*>(self);
  thread->exit_code_ = thread->Run();
  thread->status_ = Finished;
  return static_cast<DWORD>(thread->exit_code_);
}

HANDLE TThread::Start() {
  if (handle_ || status_ != Created) return nullptr;
  status_ = Running;
  DWORD id = 0;
  handle_ = CreateThread(nullptr, 0, &TThread::Entry, this, 0, &id);
  if (!handle_) status_ = Invalid;
  return handle_;
}

DWORD TThread::WaitForExit(DWORD timeout) {
  if (!handle_) return WAIT_FAILED;
  return WaitForSingleObject(handle_, timeout);
}
