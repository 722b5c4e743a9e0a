// CBatchImportDlg: dialog 2009 "Batch-Import konfigurieren", where the
// batch's definitions, data folders, ID fields, method and field list are
// set, stored in and loaded from ".batch_imp" files, and the batch run
// (batch_import.h) is started. Modal, on the caller's thread.
#pragma once

#include <vector>

#include "kelmora/batch_import.h"
#include "kelmora/batch_settings.h"
#include "platform/mfc/mfc.h"

class CBatchImportDlg : public CDialog, private kelmora::CBatchProgress {
 public:
  enum { IDD = 2009 };
  // outputPath: where the batch exchange file goes; the document folder
  // is the call's document path.
  explicit CBatchImportDlg(const CString& outputPath, CWnd* parent = nullptr);

  // The settings as the controls show them (after StoreControls).
  const kelmora::CBatchSettings& Settings() const { return m_Settings; }

 protected:
  BOOL OnInitDialog() override;
  // "Import starten...": the batch run; ends the dialog with IDOK when the
  // output was written, with IDCANCEL when the user stopped it.
  void OnOK() override;
  // "Abbrechen": stops a running batch, else closes the dialog.
  void OnCancel() override;

  afx_msg void OnOpenTarget();
  afx_msg void OnOpenSource();
  afx_msg void OnCreateTarget();
  afx_msg void OnCreateSource();
  afx_msg void OnTargetFolder();
  afx_msg void OnSourceFolder();
  afx_msg void OnMethod();
  afx_msg void OnFieldSelected();
  afx_msg void OnFieldUp();
  afx_msg void OnFieldDown();
  afx_msg void OnFieldDelete();
  afx_msg void OnFieldNew();
  afx_msg void OnSaveSettings();
  afx_msg void OnLoadSettings();
  DECLARE_MESSAGE_MAP()

 private:
  // Controls into the settings; the field list into the list's order.
  void StoreControls();
  void ShowSettings();
  void ApplyMethod();
  void FillIdList(bool target);
  void RebuildFieldList();
  void ShowFieldDetails();
  void ChooseDefinition(bool target);
  void CreateDefinition(bool target);
  void ChooseFolder(bool target);
  // A file dialog of the batch; false on cancel or a file outside the
  // document folder (after the box).
  bool ChooseFile(bool open, LPCTSTR filter, LPCTSTR defaultExtension, const CString& initial, CString& chosen);

  void SetRange(int32_t records) override;
  void SetPosition(int32_t record) override;
  bool Stopped() override;

  CString m_OutputPath;
  CString m_DocumentFolder;
  kelmora::CBatchSettings m_Settings;
  bool m_Running = false;
  bool m_Stop = false;
};

namespace kelmora {
// The dialog's template.
void RegisterBatchImportDialog();
}  // namespace kelmora
