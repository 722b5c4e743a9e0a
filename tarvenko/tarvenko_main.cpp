// The calculator's start: the application object and the framework's main.
#include "tarvenko/dialog_resources.h"
#include "tarvenko/einkommensteuer_app.h"

namespace {
CEinkommensteuerApp theApp;
}

int main(int argc, char** argv) {
  RegisterCalculatorResources(nullptr);
  return AfxWinMain(argc, argv);
}
