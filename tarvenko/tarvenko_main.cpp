// The calculator's start: the application object and the framework's main.
#include <cstdio>
#include <cstdlib>

#include "tarvenko/dialog_resources.h"
#include "tarvenko/einkommensteuer_app.h"

namespace {

CEinkommensteuerApp theApp;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  // The dialog needs someone to answer it: without a display it would run
  // offscreen, unseen, and end at once. A platform given on purpose (for
  // example QT_QPA_PLATFORM=offscreen) is taken as it is.
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "%s: keine grafische Anzeige (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt).\n"
                 "Das Programm braucht einen X-Server. Ohne Bildschirm, etwa ueber ssh, laeuft es "
                 "unter Xvfb:\n"
                 "  xvfb-run -a %s\n",
                 argv[0], argv[0]);
    return 1;
  }
  RegisterCalculatorResources(nullptr);
  return AfxWinMain(argc, argv);
}
