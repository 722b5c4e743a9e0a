// Dialog templates as data.
//
// Each deliverable keeps its dialog resources as C++ tables of these
// records and registers them once at start-up; DialogBoxParamA and
// CreateDialogParamA then find a template by its resource id
// (MAKEINTRESOURCEA(102)) or by its name ("IDD_TAB_PRINT").
//
// Example:
//   static const DialogTemplate kAbout = {
//       .id = 100, .caption = "Info", .fontName = "MS Sans Serif", .fontPointSize = 8,
//       .cx = 200, .cy = 60, .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
//       .items = {{IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 40, 50, 14},
//                 {-1, "STATIC", "Version 1", SS_LEFT, 10, 10, 120, 8}}};
//   RegisterDialogTemplate(nullptr, kAbout);
//
// Coordinates are dialog units: horizontal units are a quarter of the
// dialog font's average character width, vertical units an eighth of its
// height (the fonts map to the Liberation fonts, so the pixel sizes are the
// same on every machine). The dialog's cx/cy is its client area.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

struct DialogItemTemplate {
  int id = -1;                    // control id; -1 (0xFFFF) for labels nobody asks for
  std::string className;          // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX",
                                  // "SysListView32", "msctls_progress32", "SysTreeView32",
                                  // "SysTabControl32" or a registered window class
  std::string text;               // Windows-1252; an SS_ICON static takes "#128" (icon id)
  DWORD style = 0;                // WS_CHILD is added; add WS_VISIBLE for a shown control
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units, relative to the client area
  DWORD exStyle = 0;
};

struct DialogTemplate {
  int id = 0;                     // resource id, or 0 when the template goes by name
  std::string name;               // resource name, or empty
  std::string caption;            // Windows-1252
  std::string fontName = "MS Sans Serif";
  int fontPointSize = 8;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units; cx/cy is the client area
  DWORD style = 0;                // WS_POPUP | WS_CAPTION | DS_MODALFRAME ...; DS_CONTROL for pages
  DWORD exStyle = 0;
  std::vector<DialogItemTemplate> items;  // in tab and creation order
};

// Adds a template (copied) under its id and name for the module `module`
// (null: any module). A template with the same module and id or name
// replaces the earlier one. Thread-safe.
void RegisterDialogTemplate(HINSTANCE module, const DialogTemplate& dialogTemplate);

// Finds a registered template: MAKEINTRESOURCEA(id) or a name. A template
// registered for `module` wins over one registered for any module. Null when
// there is none. The pointer stays valid until the template is replaced.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name);

// String and icon resources beside the templates.
struct StringResource {
  UINT id;
  const char* text;               // Windows-1252
};
// Adds string-table entries for `module` (null: any module). Thread-safe.
void RegisterStringResources(HINSTANCE module, const StringResource* strings, size_t count);

// An icon as data: width x height pixels, 0xAARRGGBB, row by row.
struct IconResource {
  int id;
  int width;
  int height;
  const uint32_t* pixels;
};
// Adds an icon resource that LoadIconA(module, MAKEINTRESOURCEA(id)) finds.
void RegisterIconResource(HINSTANCE module, const IconResource& icon);

// A bitmap as data: width x height pixels, 0x00RRGGBB, row by row from the
// top. LoadBitmapA(module, MAKEINTRESOURCEA(id)) makes a DIB section of it.
struct BitmapResource {
  int id;
  int width;
  int height;
  const uint32_t* pixels;
};
// Adds a bitmap resource (the pixels are not copied and must stay).
void RegisterBitmapResource(HINSTANCE module, const BitmapResource& bitmap);

// A menu as data: items in order; an item with `popup` entries is a
// submenu (MF_POPUP), one with MF_SEPARATOR a line.
struct MenuItemTemplate {
  UINT flags = 0;                 // MF_STRING, MF_SEPARATOR, MF_GRAYED ...
  UINT id = 0;                    // the command id (WM_COMMAND)
  std::string text;               // Windows-1252, "&" marks the access key
  std::vector<MenuItemTemplate> popup;
};
struct MenuTemplate {
  int id = 0;
  std::vector<MenuItemTemplate> items;
};
// Adds a menu resource that LoadMenuA(module, MAKEINTRESOURCEA(id)) builds.
// A template with the same module and id replaces the earlier one.
// Thread-safe.
void RegisterMenuResource(HINSTANCE module, const MenuTemplate& menu);
