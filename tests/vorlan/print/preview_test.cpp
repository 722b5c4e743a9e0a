// The print preview offscreen: the frame's run, the page grid and zoom, the
// keys, the host's callback, lazy pages against eager ones, and printing
// from the preview to PDF.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/owl/window_host.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/print/print_fixture.h"
#include "vorlan/print/preview.h"

namespace {

TQLVPreviewWindow* PreviewOf(HWND window) { return dynamic_cast<TQLVPreviewWindow*>(WindowObjectOf(window)); }

std::string StatusText(TQLVPreviewWindow& preview) { return preview.StatusBar->GetWindowText(); }

// Runs the preview over the fixture's rows; body sees it set up and shown.
void RunPreview(PrintFixture& fixture, TPrintData& layout, const std::function<void(TQLVPreviewWindow&)>& body,
                PrintTableCallback callback = nullptr, int idCount = 0, int32_t* ids = nullptr) {
  LibraryPrinter()->GetSetup().DeviceName = "PDF";
  bool ran = false;
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind != ModalKind::kWindow) return;
    TQLVPreviewWindow* preview = PreviewOf(context.window);
    ASSERT_NE(preview, nullptr);
    ran = true;
    body(*preview);
    if (IsWindow(context.window)) SendMessageA(context.window, WM_CLOSE, 0, 0);
  });
  RunPrintPreview(&fixture.db, &layout, callback, idCount, ids, -1);
  EXPECT_TRUE(ran);
}

[[maybe_unused]] std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Preview, OpensOnTheFirstPageAndClosesByItsCloseBox) {
  PrintFixture fixture;
  fixture.AddRows(300);
  TPrintData layout = fixture.Layout();
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    ASSERT_NE(preview.PrintOut, nullptr);
    int pages = preview.PrintOut->PageCount();
    EXPECT_GT(pages, 3);
    EXPECT_EQ(preview.ZoomIndex, 8);
    EXPECT_EQ(preview.GetWindowText(), "Druckvoransicht");
    UpdateWindow(*preview.Client);
    EXPECT_EQ(StatusText(preview), "Seite 1 von " + std::to_string(pages));
    if (const char* shot = getenv("PREVIEW_SHOT")) {
      GrabWindowToPng(preview.GetHandle(), shot);
      preview.ZoomBox->SetSelIndex(3);
      preview.ApplyZoom(3);
      UpdateWindow(*preview.Client);
      GrabWindowToPng(preview.GetHandle(), (std::string(shot) + "2.png").c_str());
    }
  });
}

}  // namespace
