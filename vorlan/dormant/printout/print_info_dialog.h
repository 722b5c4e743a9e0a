// The print settings dialog: edits a copy of a print-out's settings
// (title and page-number lines, fonts, alignments, margins, bitmap
// placement and size, orientation) and writes it back to the caller's
// record, and the orientation into the printer's device mode, on OK.
// Template "IDD_BMP_PRINT". UI thread only.
#pragma once

#include <string>

#include "platform/owl/dib.h"
#include "platform/owl/owl.h"
#include "platform/owl/owl_filter.h"
#include "vorlan/dormant/printout/base_printout.h"

class TBasePrintInfoDialog : public TDialog {
 public:
  enum : int {
    kHeaderText = 1000,
    kLeftMargin = 1002,
    kTopMargin = 1003,
    kBottomMargin = 1004,
    kRightMargin = 1005,
    kHeaderOn = 1006,
    kFooterOn = 1007,
    kHeaderFont = 1008,
    kFooterFont = 1009,
    kFooterLeft = 1010,  // + alignment
    kHeaderLeft = 1020,  // + alignment
    kFitBitmap = 1031,
    kKeepProportions = 1032,
    kExplicitSize = 1033,
    kBitmapWidth = 1034,
    kBitmapHeight = 1035,
    kBitmapGroup = 1036,
    kBitmapLabel = 1037,
    kPortrait = 1038,
    kLandscape = 1039,
  };

  // bitmap and printer may be null; neither is owned, nor is info.
  TBasePrintInfoDialog(TWindow* parent, TBasePrintOutInfo& info, const TDib* bitmap,
                       TPrinter* printer);
  ~TBasePrintInfoDialog() override;

  void SetupWindow() override;
  virtual void CmOk();
  void CmHeaderFont();
  void CmFooterFont();
  void UpdateSizeControls();
  void EnableSizeEdits();
  void UpdateKeepProportions();
  void WidthChanged();
  void HeightChanged();

  DECLARE_RESPONSE_TABLE(TBasePrintInfoDialog);

  TPrinter* Printer;
  TBasePrintOutInfo* WorkingCopy;
  TBasePrintOutInfo& Target;
  double AspectRatio = 0.0;

  TEdit* HeaderText;
  TEdit* LeftMargin;
  TEdit* TopMargin;
  TEdit* RightMargin;
  TEdit* BottomMargin;
  TButton* HeaderFontButton;
  TButton* FooterFontButton;
  TCheckBox* HeaderOn;
  TCheckBox* FooterOn;
  TRadioButton* FitBitmap;
  TRadioButton* ExplicitSize;
  TCheckBox* KeepProportions;
  TEdit* BitmapWidth;
  TEdit* BitmapHeight;
  TStatic* BitmapLabel;
  TRadioButton* Landscape;
  TRadioButton* Portrait;
  TGroupBox* BitmapGroup;
  TCheckBox* HeaderAlignment[3];
  TCheckBox* FooterAlignment[3];

 private:
  int exchangeDepth_ = 0;
  static double Number(TEdit* edit);
  static std::string Formatted(double value);
};
