// TPassWordDialog: the modal dialog "IDD_CONFIGURE_PASSWORD" that sets the
// password and the compression switch of a database. UI thread only.
#pragma once

#include <string>

#include "platform/owl/owl.h"

class TPassWordDialog : public TDialog {
 public:
  // Control ids of the template.
  static constexpr int kCompressId = 101;
  static constexpr int kPasswordId = 102;
  static constexpr int kRepetitionId = 103;
  static constexpr int kPasswordGroupId = 104;
  static constexpr int kCompressGroupId = 105;
  // Text limit of both edits, the terminating zero included.
  static constexpr int kTextLimit = 32;

  // password and compress are the database's; after OK the members hold
  // the accepted values, after Cancel the ones given here.
  TPassWordDialog(TWindow* parent, const std::string& password, bool compress,
                  TModule* module = nullptr);
  ~TPassWordDialog() override;

  // Centres and raises the dialog; both edits show the password, the box
  // the compression.
  void SetupWindow() override;
  // Refuses entries that differ or are 1 to 4 characters long (a box says
  // why, the dialog stays open); otherwise takes them and closes with OK.
  void CmOk();

  std::string Password;
  bool Compress;

  DECLARE_RESPONSE_TABLE(TPassWordDialog);

 private:
  TEdit* PasswordEdit;
  TEdit* RepetitionEdit;
  TCheckBox* CompressBox;
};

// Installs TPassWordDialog as the engine's password dialog hook, run over
// the host window through AttachHostWindow.
void InstallPasswordDialogHook();
