// Enhanced metafiles: the file's header and records, playback against the
// same drawing done directly, and the refusal of damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/test_support.h"

using gdi_test::DibSurface;

namespace {

// Copies the four bytes with memcpy, so the offset needs no alignment. The value comes out in host
// byte order, which equals the file's little-endian order only on a little-endian machine. There
// is no bounds check: at + 4 has to lie within b.
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Overwrites four bytes in place and never grows the string, so at + 4 has to lie within it.
void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A picture in 0.1 mm: a frame, a grid line, a filled cell, clipped text.
void DrawSample(HDC dc) {
  // The mapping mode comes first, because extents set in a fixed mode such as MM_TEXT are ignored.
  // 32767 / 13871 is about 2.3623 device pixels per unit, and 0.1 mm at 600 dpi is 600 / 254 =
  // 2.3622 pixels.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 13871, 13871, nullptr);
  SetViewportExtEx(dc, 32767, 32767, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 128));
  HBRUSH fill = CreateSolidBrush(RGB(200, 220, 240));
  LOGFONTA lf{};
  lf.lfHeight = -35;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirectA(&lf);
  // The previous objects are kept so that they can be selected back at the end; pen and font must
  // be out of the DC before they are deleted.
  HGDIOBJ oldPen = SelectObject(dc, pen), oldFont = SelectObject(dc, font);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 10, 10, 400, 200);
  RECT cell{20, 20, 200, 80};
  FillRect(dc, &cell, fill);
  MoveToEx(dc, 10, 100, nullptr);
  LineTo(dc, 400, 100);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(128, 0, 0));
  // The text starts at the clip rectangle's top-left corner and is cut at x = 150. The length 16
  // counts bytes: 13 letters, a space and two Windows-1252 characters beyond ASCII.
  RECT clip{20, 110, 150, 190};
  ExtTextOutA(dc, 20, 110, ETO_CLIPPED, &clip, "Zwischensumme \xE4\x80", 16, nullptr);
  // The text starts at x = 200 but the clip at 250, so its beginning is cut off. The clip is not
  // undone here: whatever a caller draws into dc afterwards stays inside it.
  IntersectClipRect(dc, 250, 110, 390, 190);
  TextOutA(dc, 200, 120, "Seite: 1.1", 10);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(fill);
  DeleteObject(font);
}

// Every test gets its own printer DC and a newly recorded sample file, both on disk at path_ and
// in memory as bytes_.
class Metafiles : public ::testing::Test {
 protected:
  void SetUp() override {
    gdi_test::StartQt();
    printer_ = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
    ASSERT_NE(printer_, nullptr);
    path_ = vorlan_test::ScratchDir() + "/sample.emf";
    RECT frame{0, 0, 5000, 3000};  // 50 mm x 30 mm
    HDC dc = CreateEnhMetaFileA(printer_, path_.c_str(), &frame, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(printer_, HORZRES));
    // It measures exactly like its reference under the same mapping.
    LOGFONTA lf{};
    lf.lfHeight = -35;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    HFONT font = CreateFontIndirectA(&lf);
    // Both DCs need the same mapping before measuring, since text extents come back in logical
    // units and would differ by the factor 2.36 otherwise.
    for (HDC d : {dc, printer_}) {
      SetMapMode(d, MM_ANISOTROPIC);
      SetWindowExtEx(d, 13871, 13871, nullptr);
      SetViewportExtEx(d, 32767, 32767, nullptr);
    }
    HGDIOBJ a = SelectObject(dc, font), b = SelectObject(printer_, font);
    SIZE onMetafile, onReference;
    GetTextExtentPoint32A(dc, "Zwischensumme", 13, &onMetafile);
    GetTextExtentPoint32A(printer_, "Zwischensumme", 13, &onReference);
    EXPECT_EQ(onMetafile.cx, onReference.cx);
    EXPECT_EQ(onMetafile.cy, onReference.cy);
    SelectObject(dc, a);
    SelectObject(printer_, b);
    DeleteObject(font);
    // The printer DC lives on as the reference for the test bodies, so it goes back to its default
    // mapping. The metafile's DC needs no reset, as DrawSample sets the same mapping again.
    SetMapMode(printer_, MM_TEXT);
    DrawSample(dc);
    // Closing ends the recording and turns the DC into a handle. Deleting that handle leaves the
    // file on disk, so it can be read afterwards.
    HENHMETAFILE m = CloseEnhMetaFile(dc);
    ASSERT_NE(m, nullptr);
    DeleteEnhMetaFile(m);
    bytes_ = vorlan_test::ReadFile(path_);
    // Refreshes the fuzz corpus' seed when asked to.
    if (const char* seed = getenv("GDI_TEST_EMF_SEED")) vorlan_test::WriteFile(seed, bytes_);
  }
  void TearDown() override { DeleteDC(printer_); }

  HDC printer_ = nullptr;
  std::string path_;
  std::string bytes_;
};

TEST_F(Metafiles, TheFileIsAnEmfWithTheReferenceDeviceAndTextRecords) {
  // This has to be an ASSERT: the header reads below reach up to byte 84, and Get32 checks no
  // bounds.
  ASSERT_GE(bytes_.size(), 108u);
  EXPECT_EQ(Get32(bytes_, 0), 1u);
  // The signature is the four characters " EMF" read as a little-endian number.
  EXPECT_EQ(Get32(bytes_, 40), 0x464D4520u);
  EXPECT_EQ(Get32(bytes_, 48), bytes_.size());
  EXPECT_EQ(Get32(bytes_, 72), static_cast<uint32_t>(GetDeviceCaps(printer_, HORZRES)));
  EXPECT_EQ(Get32(bytes_, 80), static_cast<uint32_t>(GetDeviceCaps(printer_, HORZSIZE)));
  EXPECT_EQ(Get32(bytes_, 32), 5000u);  // frame right, 0.01 mm
  // The records: counted in the header, the last an EOF, text as EXTTEXTOUTW
  // with advances, fonts as EXTCREATEFONTINDIRECTW.
  size_t offset = 0;
  uint32_t count = 0, last = 0;
  bool text = false, font = false;
  // Each record starts with its type and its size in bytes, so adding the size leads to the next
  // one. After the loop last holds the type of the final record.
  while (offset < bytes_.size()) {
    last = Get32(bytes_, offset);
    // Offset 72 of a text record holds the position of its advance array; a value other than 0
    // means that advances were stored. One such record is enough.
    text |= last == 84 && Get32(bytes_, offset + 72) != 0;
    font |= last == 82;
    offset += Get32(bytes_, offset + 4);
    ++count;
  }
  EXPECT_EQ(count, Get32(bytes_, 52));
  EXPECT_EQ(last, 14u);
  EXPECT_TRUE(text);
  EXPECT_TRUE(font);
}

TEST_F(Metafiles, PlayedIntoADibTheyMatchTheSameDrawingDoneDirectly) {
  // The direct drawing: a 600 dpi memory DC of the printer, 50 x 30 mm.
  int w = 1181, h = 709;
  // 50 mm at 600 dpi are 1181.1 pixels and 30 mm are 708.7, hence 1181 x 709. With that size as
  // the target, the metafile's frame plays back at its original scale.
  DibSurface direct(w, h, printer_), played(w, h, printer_);
  DrawSample(direct.dc);
  HENHMETAFILE m = GetEnhMetaFileA(path_.c_str());
  ASSERT_NE(m, nullptr);
  RECT target{0, 0, w, h};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, m, &target));
  // Without a minimum of ink, two blank surfaces would count as equal. The next check then lets
  // fewer than one in 200 inked pixels differ, by more than 40 in a channel and with one pixel of
  // shift.
  EXPECT_GT(direct.CountNonWhite(), 1000);
  EXPECT_LT(played.CountDifferences(direct, 40, 1), direct.CountNonWhite() / 200);
  // The target keeps its own state.
  EXPECT_EQ(GetMapMode(played.dc), MM_TEXT);
  // Scaled to half the size, in a mapped target, the picture is half as big.
  DibSurface half(w, h, printer_);
  SetMapMode(half.dc, MM_ANISOTROPIC);
  // Two logical units make one pixel, so the same target rectangle now covers about 590 x 354
  // pixels.
  SetWindowExtEx(half.dc, 2, 2, nullptr);
  SetViewportExtEx(half.dc, 1, 1, nullptr);
  ASSERT_TRUE(PlayEnhMetaFile(half.dc, m, &target));
  EXPECT_NE(half.Pixel(100, 60), RGB(255, 255, 255));  // inside the half-size fill
  // At full size the fill spans x = 47 to 472 and would cover this point; at half size it ends
  // near 236.
  EXPECT_EQ(half.Pixel(300, 60), RGB(255, 255, 255));
  EXPECT_EQ(half.Pixel(w - 10, h - 10), RGB(255, 255, 255));
  EXPECT_TRUE(DeleteEnhMetaFile(m));
  // The first call used up the handle, so a second one fails. Neither touches the file.
  EXPECT_FALSE(DeleteEnhMetaFile(m));
  std::ifstream stays(path_);
  EXPECT_TRUE(stays.good());
}

TEST_F(Metafiles, DamagedFilesAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  // The header still states the old length, so the file is shorter than it claims to be.
  cases.push_back({"truncated", bytes_.substr(0, bytes_.size() - 20)});
  cases.push_back({"header only", bytes_.substr(0, 100)});
  {
    std::string b = bytes_;
    Put32(b, 48, static_cast<uint32_t>(b.size() + 4096));
    cases.push_back({"nBytes beyond the file", b});
  }
  {
    std::string b = bytes_;
    // The header record takes 108 bytes, so 108 + 4 is the size field of the first record after
    // it. With a length of 0, a walk over the records would never move on.
    Put32(b, 108 + 4, 0);
    cases.push_back({"record of length 0", b});
  }
  {
    std::string b = bytes_;
    // Still positive as a signed 32-bit number, but adding the record's offset 108 passes
    // 0x7FFFFFFF, so a bounds check in signed 32-bit arithmetic would overflow.
    Put32(b, 108 + 4, 0x7FFFFFF0);
    cases.push_back({"record past the end", b});
  }
  {
    std::string b = bytes_;
    Put32(b, 52, 0x80000000u);
    cases.push_back({"2^31 records", b});
  }
  {
    std::string b = bytes_;
    Put32(b, 40, 0x12345678);
    cases.push_back({"wrong signature", b});
  }
  {
    std::string b = bytes_;
    b.resize(b.size() - 20);  // drop EOF, keep the sizes consistent
    Put32(b, 48, static_cast<uint32_t>(b.size()));
    // The count drops with the removed record, so the missing end is the only thing wrong.
    Put32(b, 52, Get32(b, 52) - 1);
    cases.push_back({"no end record", b});
  }
  {
    // A text record whose string offset points past the record.
    std::string b = bytes_;
    for (size_t o = 108; o < b.size(); o += Get32(b, o + 4))
      if (Get32(b, o) == 84) {
        Put32(b, o + 48, 0x10000);
        break;
      }
    cases.push_back({"text outside its record", b});
  }
  cases.push_back({"empty", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = vorlan_test::ScratchDir() + "/damaged.emf";
    ASSERT_TRUE(vorlan_test::WriteFile(file, c.bytes));
    // Both ways in, from a file and from memory, have to refuse the same bytes.
    EXPECT_EQ(GetEnhMetaFileA(file.c_str()), nullptr);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()),
                                 reinterpret_cast<const BYTE*>(c.bytes.data())),
              nullptr);
  }
  EXPECT_EQ(GetEnhMetaFileA((vorlan_test::ScratchDir() + "/missing.emf").c_str()), nullptr);
  // The undamaged original still loads, so the refusals above come from the damage.
  HENHMETAFILE sound = GetEnhMetaFileA(path_.c_str());
  EXPECT_NE(sound, nullptr);
  DeleteEnhMetaFile(sound);
}

TEST_F(Metafiles, AFileThatCannotBeWrittenGivesNullAndNoFile) {
  std::string file = vorlan_test::ScratchDir() + "/no/such/folder/page.emf";
  HDC dc = CreateEnhMetaFileA(printer_, file.c_str(), nullptr, nullptr);
  // The missing folder does not show when recording starts; the failure is reported by
  // CloseEnhMetaFile.
  ASSERT_NE(dc, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  EXPECT_EQ(CloseEnhMetaFile(dc), nullptr);
  std::ifstream gone(file);
  EXPECT_FALSE(gone.good());
}

}  // namespace
