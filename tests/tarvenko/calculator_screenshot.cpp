// Makes the README's picture: runs the calculator's dialog offscreen,
// computes a monthly table and grabs the dialog to a PNG file.
//   tarvenko_screenshot <file.png>
#include <cstdio>

#include "platform/user/user.h"
#include "tarvenko/einkommensteuer_app.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/resource.h"
#include "tests/tarvenko/dialog_driver.h"

namespace {
CEinkommensteuerApp g_app;
}

// Exits with 2 for wrong arguments, 1 if no picture was made and 0 once the dialog was grabbed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
    return 2;
  }
  InitUserLayer(&argc, argv);
  using namespace tarvenko_test;
  // Stays false both when the calculation doesn't finish in time and when grabbing fails, so
  // either case ends with exit code 1.
  bool grabbed = false;
  RunMainDialog([&](HWND dialog) {
    SetItemText(dialog, IDC_GEBURTSDATUM, "15.06.1970");
    SetItemText(dialog, IDC_ZVK, "2000");
    SetItemText(dialog, IDC_ENDWERT, "4000");
    SetItemText(dialog, IDC_INTERVALL, "100");
    Select(dialog, IDC_JAHR, 3);
    Select(dialog, IDC_LZZ, 1);
    Select(dialog, IDC_STEUERKLASSE, 2);
    Select(dialog, IDC_KIRCHENSTEUER, 2);
    Select(dialog, IDC_SOZIALPFLICHTIG, 0);
    Click(dialog, IDC_BERECHNEN);
    if (WaitForCalculation()) {
      // Messages still queued when the calculation ends are handled first, so that the picture
      // shows their effect.
      ProcessPendingMessages();
      grabbed = GrabWindowToPng(dialog, argv[1]) != FALSE;
    }
    // Closes the dialog after a failure too, since its modal loop would otherwise keep running.
    EndDialog(dialog, IDCANCEL);
  });
  if (!grabbed) {
    std::fprintf(stderr, "the dialog could not be grabbed\n");
    return 1;
  }
  return 0;
}
