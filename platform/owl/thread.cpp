// TThread over the kernel layer's threads.
#include "platform/owl/thread.h"

TThread::TThread() = default;

TThread::~TThread() {
  // Joins before closing. An object that frees itself arrives with handle_ null, so the thread
  // does not wait for itself.
  if (handle_) {
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
  }
}

DWORD WINAPI TThread::Entry(LPVOID self) {
  TThread* thread = static_cast<TThread*>(self);
  thread->exit_code_ = thread->Run();
  thread->status_ = Finished;
  // Copied now, because the object may be deleted before the return.
  const DWORD code = static_cast<DWORD>(thread->exit_code_);
  if (thread->free_on_exit_) {
    {
      // Waits until Start has stored handle_. The scope releases the mutex before delete destroys
      // it.
      std::lock_guard<std::mutex> lock(thread->start_mutex_);
      CloseHandle(thread->handle_);
      thread->handle_ = nullptr;
    }
    delete thread;
  }
  return code;
}

HANDLE TThread::Start() {
  std::lock_guard<std::mutex> lock(start_mutex_);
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
