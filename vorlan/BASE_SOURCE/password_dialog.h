// TInputDialogPWD: the modal dialog that asks for the password of a
// protected database: a prompt line, a masked edit field, OK and
// "Abbruch". The caller owns the buffer that receives the entry. UI thread.
#pragma once

#include "platform/owl/owl.h"

class TInputDialogPWD : public TDialog {
 public:
  // Control ids of the dialog template "IDD_INPUTDIA2".
  static constexpr int kPromptId = 4091;
  static constexpr int kPasswordId = 4090;

  // `buffer` (bufferSize bytes with the terminator) is the field's first
  // text and receives the entry on OK; at most bufferSize - 1 characters
  // can be typed. With a validator the field checks the entry (the dialog
  // owns the validator).
  TInputDialogPWD(TWindow* parent, const char* caption, const char* prompt, char* buffer,
                  int bufferSize, TModule* module = nullptr, TValidator* validator = nullptr);
  ~TInputDialogPWD() override;

  void SetupWindow() override;
  // tdSetData: prompt and buffer into the controls; tdGetData: the field
  // into the buffer (cut to bufferSize - 1); other directions do nothing.
  void TransferData(TTransferDirection direction) override;

  const char* GetPrompt() const { return Prompt; }
  char* GetBuffer() const { return Buffer; }
  int GetBufferSize() const { return BufferSize; }

 private:
  char* Prompt;
  char* Buffer;
  int BufferSize;
  TEdit* Edit = nullptr;
};
