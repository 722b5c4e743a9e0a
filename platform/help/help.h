// Public interface of the help layer: HTML Help and WinHelp requests on
// this system. A request to show a help file opens the file with the
// program of `[SHELL] OPENER` in WIN.INI (default "xdg-open"), started with
// an argument list; the viewer shows the file as a whole (topics and the
// index cannot be addressed from outside). A missing help file is reported
// to the user in a message box. The built-in module "hhctrl.ocx" exports
// "HtmlHelpA". UI thread.
#pragma once

#include "platform/kernel/kernel.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_CLOSE_ALL 0x0012

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_INDEX 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_FINDER 0x000B

typedef HWND(WINAPI* LPHTMLHELPA)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// Shows the help file (the part before "::" of `file`) for the display
// commands; HH_CLOSE_ALL does nothing. Returns null: the viewer is another
// program and has no window of this process. A missing file shows a
// message box (owned by `caller`).
HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// The same for WinHelp files; HELP_QUIT does nothing. TRUE when the viewer
// was started (or nothing was to be done), FALSE for a missing file (after
// the message box) or a viewer that cannot be started.
BOOL WINAPI WinHelpA(HWND window, LPCSTR file, UINT command, ULONG_PTR data);

// Registers the built-in module "hhctrl.ocx" (exporting "HtmlHelpA") with
// the kernel layer, once per process (later calls do nothing). Thread-safe.
void RegisterHtmlHelpModule();
