// The OWL printer drives a print-out in the order the print-outs rely on,
// onto the settings' printer, and the settings own the DC they hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/owl/owl.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Logs each callback by name into one vector, so the test compares the whole sequence at once. The
// page count given to the constructor drives both the range offered to the dialog and the end of
// the page loop.
class Recording : public TPrintout {
 public:
  explicit Recording(int pages) : TPrintout("Probe"), pages_(pages) {}
  std::vector<std::string> calls;
  HDC printedOn = nullptr;

  // The DC goes to the base class before the call is logged. A null dc gets its own log text, so
  // the list shows that the DC is withdrawn after printing.
  void SetPrintParams(TPrintDC* dc, TSize size) override {
    TPrintout::SetPrintParams(dc, size);
    calls.push_back(dc ? "SetPrintParams" : "SetPrintParams(none)");
  }
  void GetDialogInfo(int& minPage, int& maxPage, int& from, int& to) override {
    calls.push_back("GetDialogInfo");
    minPage = 1, maxPage = pages_, from = to = 0;
  }
  void BeginPrinting() override { calls.push_back("BeginPrinting"); }
  void BeginDocument(int, int, unsigned) override { calls.push_back("BeginDocument"); }
  // Not logged, so how often the printer asks does not affect the expected list. With two pages,
  // page 3 is the first to be refused.
  bool HasPage(int page) override { return page <= pages_; }
  void PrintPage(int page, TRect&, unsigned) override {
    calls.push_back("PrintPage " + std::to_string(page));
    printedOn = *DC;
    Rectangle(*DC, 0, 0, 100, 100);
  }
  void EndDocument() override { calls.push_back("EndDocument"); }
  void EndPrinting() override { calls.push_back("EndPrinting"); }

 private:
  int pages_;
};

TEST(Printer, PrintDrivesThePrintoutInOrderOntoThePrinter) {
  gdi_test::StartQt();
  TPrinter printer;
  std::string out = vorlan_test::ScratchDir() + "/owl.pdf";
  printer.GetSetup().DeviceName = "PDF";
  printer.GetSetup().OutputName = out;
  Recording printout(2);
  ASSERT_TRUE(printer.Print(nullptr, printout, false));
  std::vector<std::string> want = {"GetDialogInfo", "SetPrintParams", "BeginPrinting", "BeginDocument",
                                   "PrintPage 1",   "PrintPage 2",    "EndDocument",   "EndPrinting",
                                   "SetPrintParams(none)"};
  EXPECT_EQ(printout.calls, want);
  // Only the existence of the output file is checked, not its content.
  struct stat st;
  EXPECT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(printer.GetError(), peOk);
  // The same printer object is used again, so the error has to change from peOk to peNoPrinter.
  printer.GetSetup().DeviceName = "no such printer";
  EXPECT_FALSE(printer.Print(nullptr, printout, false));
  EXPECT_EQ(printer.GetError(), peNoPrinter);
}

TEST(Printer, TheSettingsOwnTheirDCAndFontsFreeTheirHandles) {
  gdi_test::StartQt();
  HDC handle;
  {
    TPrintDialog::TData data;
    data.SetDC(std::make_unique<TPrintDC>("WINSPOOL", "PDF", nullptr, nullptr));
    // The raw handle is copied out so that it can still be queried after the settings and their DC
    // are gone.
    handle = *data.GetDC();
    EXPECT_EQ(GetDeviceCaps(handle, LOGPIXELSX), 600);
  }
  EXPECT_EQ(GetDeviceCaps(handle, LOGPIXELSX), 96);  // gone: the screen's answer
  HFONT font;
  {
    TFont f("Arial", -35, 0, 0, 0, FW_BOLD);
    font = f;
    EXPECT_EQ(f.GetObject().lfWeight, FW_BOLD);
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  }
  // GetObjectType returns 0 for a handle that no longer names an object, so the TFont destructor
  // has freed it.
  EXPECT_EQ(GetObjectType(font), 0u);
}

}  // namespace
