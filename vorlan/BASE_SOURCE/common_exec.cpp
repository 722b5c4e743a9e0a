// common_utils: help requests, starting programs and documents, and the
// string resources of the library's module.
#include <string.h>

#include <string>
#include <vector>

#include "platform/help/help.h"
#include "platform/owl/owl.h"
#include "platform/shell/shell.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

// Keeps hhctrl.ocx loaded between help requests. ShowHelp passes its address as the slot, so later
// .chm requests reuse the module instead of loading it again.
HMODULE g_html_help_module = nullptr;

// Checks both steps of the chain, so a call without an application object or main window yields a
// null handle, and the help window then has no owner.
HWND LibraryMainWindow() {
  TApplication* application = GetApplicationObject();
  TWindow* window = application ? application->GetMainWindow() : nullptr;
  return window ? window->HWindow : nullptr;
}

// Maps the result codes up to 32 that ShellExecuteExA leaves in hInstApp. A code without a case
// gives an empty string rather than null, so ExecuteFile can append the result directly.
const char* ShellErrorText(intptr_t code) {
  switch (code) {
    case 0:
      return "The operating system is out of memory or resources.";
    case 2:
      return "The specified file was not found.";
    case 3:
      return "The specified path was not found.";
    case 5:
      return "The operating system denied access to the specified file.";
    case 8:
      return "There was not enough memory to complete the operation.";
    case 11:
      return "The .exe file is invalid (non-Win32\xAE .exe or error in .exe image).";
    case 26:
      return "A sharing violation occurred.";
    case 27:
      return "The file name association is incomplete or invalid.";
    case 28:
      return "The DDE transaction could not be completed because the request timed out.";
    case 29:
      return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not be completed because other DDE transactions were "
             "being processed.";
    case 31:
      return "There is no application associated with the given file name extension. This "
             "error will also be returned if you attempt to print a file that is not "
             "printable.";
    case 32:
      return "The specified dynamic-link library was not found.";
    default:
      return "";
  }
}

// Looks for the space character alone: a tab does not cause quoting, and quotes already in the
// text are not noticed.
std::string QuotedWhenBlank(std::string text) {
  if (text.find(' ') != std::string::npos) text = "\"" + text + "\"";
  return text;
}

}  // namespace

// The caller owns the slot, and a non-null module in it is reused. The returned entry point is
// valid only while that module stays loaded. Null means that the slot was null, the load failed or
// the export is missing.
void* LoadHtmlHelp(HMODULE* slot) {
  if (!slot) return nullptr;
  RegisterHtmlHelpModule();
  if (!*slot) *slot = LoadLibraryA("hhctrl.ocx");
  if (!*slot) return nullptr;
  void* entry = reinterpret_cast<void*>(GetProcAddress(*slot, "HtmlHelpA"));
  if (!entry) {
    DebugTrace("WARNING : hhctrl.ocx loaded but GetProcAddress failed");
    // Emptying the slot together with the release matters: a stale handle there would be taken as
    // loaded by the next call.
    FreeLibrary(*slot);
    *slot = nullptr;
  }
  return entry;
}

// The file extension picks the help system: .chm goes to HTML Help, any other name to WinHelp.
// Topic -1 means no particular topic and opens the index in the first case, the contents in the
// second. The owner parameter serves WinHelp only; HTML Help gets the library's main window.
void ShowHelp(HWND owner, const char* helpFile, int topic) {
  if (!helpFile || !*helpFile) return;
  if (EndsWithNoCase(helpFile, ".chm")) {
    auto htmlHelp = reinterpret_cast<LPHTMLHELPA>(LoadHtmlHelp(&g_html_help_module));
    if (!htmlHelp) return;
    if (topic == -1)
      htmlHelp(LibraryMainWindow(), helpFile, HH_DISPLAY_INDEX, 0);
    else
      htmlHelp(LibraryMainWindow(), helpFile, HH_HELP_CONTEXT, static_cast<DWORD_PTR>(topic));
    return;
  }
  WinHelpA(owner, helpFile, topic == -1 ? HELP_CONTENTS : HELP_CONTEXT,
           static_cast<ULONG_PTR>(topic));
}

// Returns whether the start succeeded, not how the program ended: its exit code is not read. With
// wait set, the calling thread blocks until the process ends, and the owner window is minimised
// meanwhile.
bool ExecuteFile(const char* file, const char* parameters, const char* directory, int showCommand,
                 int, const char* verb, bool wait, TWindow* owner) {
  // A caller may pass everything in parameters: with a null file, that text becomes the file to
  // open and no parameters remain.
  if (!file) {
    file = parameters;
    parameters = nullptr;
  }
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // The process handle is returned only when this flag is set. It then belongs to this function,
  // which has to close it.
  info.fMask = wait ? SEE_MASK_NOCLOSEPROCESS : 0;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = showCommand;
  const bool minimise = wait && owner && owner->HWindow;
  if (minimise) owner->ShowWindow(SW_SHOWMINIMIZED);
  bool started = ShellExecuteExA(&info) != FALSE;
  // A successful start can still give no process handle, for instance when a running program takes
  // over the document. There is then nothing to wait for.
  if (wait && info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
  }
  if (minimise) {
    owner->ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow(owner->HWindow);
    owner->BringWindowToTop();
  }
  intptr_t code = reinterpret_cast<intptr_t>(info.hInstApp);
  if (!started && code <= 32) {
    std::string text = std::string(file ? file : "") + " " + (parameters ? parameters : "") +
                       "\n\n" + ShellErrorText(code);
    MessageBoxA(nullptr, text.c_str(), "Error", MB_SETFOREGROUND | MB_ICONINFORMATION);
  }
  return started;
}

// Builds one command line for WinExec. Program "C:\My Tools\x.exe " with parameters "a b" and
// quoteParameters set becomes "C:\My Tools\x.exe" "a b", each part in its own quotes. The
// parameters are quoted as a whole, so several of them would arrive as a single argument; pass
// false to keep them apart.
bool RunProgram(const char* program, const char* parameters, bool quoteParameters, int showCommand,
                bool showError) {
  std::string name = program ? program : "";
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string arguments = parameters ? parameters : "";
  std::string line = QuotedWhenBlank(name);
  if (!arguments.empty()) line += " " + (quoteParameters ? QuotedWhenBlank(arguments) : arguments);
  UINT result = WinExec(line.c_str(), static_cast<UINT>(showCommand));
  // WinExec reports success with values above 31. The message box shows the command line that was
  // tried, not the reason for the failure.
  if (result < 32 && showError)
    MessageBoxA(nullptr, line.c_str(), "Error", MB_SETFOREGROUND | MB_ICONERROR);
  return result >= 32;
}

// Returns the same string it fills, so the call can be used inside an expression. When the
// exception is thrown, out keeps its former text; without it, a missing string leaves out empty.
std::string& LoadResStringEx(std::string& out, unsigned id, HINSTANCE module, bool throwIfMissing) {
  // LoadStringA cuts a longer resource to fit, so at most 4095 characters plus the terminator
  // arrive.
  std::vector<char> buffer(4096);
  int length = LoadStringA(module, id, buffer.data(), static_cast<int>(buffer.size()));
  if (length <= 0) {
    if (throwIfMissing) throw TEasyThrow();
    out.clear();
    return out;
  }
  out.assign(buffer.data(), static_cast<size_t>(length));
  return out;
}

std::string& LoadResString(std::string& out, unsigned id) {
  TModule* module = GetLibraryModule();
  // The library's own module has priority; the application object is the fallback, and with
  // neither the result is empty.
  if (!module) module = GetApplicationObject();
  out = module ? module->LoadString(id) : std::string();
  return out;
}
