// OWL-style printing classes: device-context and font wrappers, the
// printer settings a print dialog leaves, the print-out a printer drives
// and the printer object that drives it. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/gdi.h"

class TWindow;

struct TSize : SIZE {
  TSize(int x = 0, int y = 0) : SIZE{x, y} {}
};

struct TRect : RECT {
  TRect(int l = 0, int t = 0, int r = 0, int b = 0) : RECT{l, t, r, b} {}
};

// A device context; deletes it when made with autoDelete.
class TDC {
 public:
  explicit TDC(HDC dc, bool autoDelete = false) : handle_(dc), autoDelete_(autoDelete) {}
  virtual ~TDC();
  TDC(const TDC&) = delete;
  TDC& operator=(const TDC&) = delete;

  HDC GetHDC() const { return handle_; }
  operator HDC() const { return handle_; }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(handle_, index); }

 protected:
  HDC handle_;
  bool autoDelete_;
};

// A printer device context (owns its HDC).
class TPrintDC : public TDC {
 public:
  // Creates a printer DC; GetHDC() is null when that fails.
  TPrintDC(const char* driver, const char* device, const char* output, const DEVMODEA* mode)
      : TDC(::CreateDCA(driver, device, output, mode), true) {}
  explicit TPrintDC(HDC dc, bool autoDelete = true) : TDC(dc, autoDelete) {}

  int StartDoc(const char* docName, const char* output = nullptr);
  int StartPage() { return ::StartPage(handle_); }
  int EndPage() { return ::EndPage(handle_); }
  int EndDoc() { return ::EndDoc(handle_); }
  int AbortDoc() { return ::AbortDoc(handle_); }
};

// A font handle made from a LOGFONT; deleted with the object.
class TFont {
 public:
  explicit TFont(const LOGFONTA* logFont) : handle_(::CreateFontIndirectA(logFont)) {}
  TFont(const char* face, int height, int width = 0, int escapement = 0, int orientation = 0,
        int weight = FW_NORMAL, BYTE pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE, BYTE italic = 0,
        BYTE underline = 0, BYTE strikeout = 0, BYTE charSet = DEFAULT_CHARSET);
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  HFONT GetHandle() const { return handle_; }
  operator HFONT() const { return handle_; }
  LOGFONTA GetObject() const;

 private:
  HFONT handle_;
};

class TPrintDialog {
 public:
  // The printer settings: names, the DEVMODE and page range, and the DC a
  // print dialog left. The DC belongs to this object (deleted with it or
  // when another one is set); callers that take it with GetDC do not delete
  // it.
  class TData {
   public:
    TData() = default;
    ~TData();
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    std::string DriverName = "WINSPOOL";
    std::string DeviceName;  // empty: the default printer
    std::string OutputName;
    bool HasDevMode = false;
    DEVMODEA DevMode{};
    int MinPage = 1, MaxPage = 1, FromPage = 1, ToPage = 1;
    DWORD Flags = 0;
    int Error = 0;

    TPrintDC* GetDC() const { return dc_.get(); }
    void SetDC(std::unique_ptr<TPrintDC> dc) { dc_ = std::move(dc); }
    const DEVMODEA* GetDevMode() const { return HasDevMode ? &DevMode : nullptr; }

   private:
    std::unique_ptr<TPrintDC> dc_;
  };
};

// What a printer prints. The printer calls, in order: GetDialogInfo,
// SetPrintParams, BeginPrinting, BeginDocument, HasPage/PrintPage for each
// page, EndDocument, EndPrinting.
class TPrintout {
 public:
  explicit TPrintout(const char* title) : Title(title ? title : "") {}
  virtual ~TPrintout() = default;

  virtual void SetPrintParams(TPrintDC* dc, TSize pageSize);
  virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage);
  virtual void BeginPrinting() {}
  virtual void BeginDocument(int startPage, int endPage, unsigned flags);
  virtual bool HasPage(int page) { return page == 1; }
  virtual void PrintPage(int page, TRect& rect, unsigned flags) = 0;
  virtual void EndDocument() {}
  virtual void EndPrinting() {}

  const char* GetTitle() const { return Title.c_str(); }

 protected:
  std::string Title;
  TPrintDC* DC = nullptr;
  TSize PageSize;
};

enum TPrinterError { peOk = 0, peNoPrinter = 1, peAbort = 2, peOutput = 3 };

class TPrinter {
 public:
  TPrinter() = default;
  virtual ~TPrinter() = default;

  TPrintDialog::TData& GetSetup() { return data_; }
  // Runs the printer set-up dialog over parent; the settings keep what it
  // chose (the DC it made included). Cancel changes nothing.
  virtual void Setup(TWindow* parent);
  // Prints the print-out on the printer of the settings. With prompt the
  // print dialog comes first (printer, page range, print to file: the job
  // then goes as PDF to a file the save dialog names); cancelling either
  // prints nothing and returns false with no error.
  // False when there was no printer, the job was aborted or output failed
  // (GetError says which).
  virtual bool Print(TWindow* parent, TPrintout& printout, bool prompt);
  int GetError() const { return error_; }

 private:
  TPrintDialog::TData data_;
  int error_ = peOk;
};
