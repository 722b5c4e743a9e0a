// Cursors, icons and menus (the system menu included).
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <cstring>
#include <mutex>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/icon_info.h"
#include "platform/user/internal.h"

namespace user_internal {

// Used by LoadIconA below for ids outside the system range; the module and number together pick
// the resource.
bool FindIconResource(HINSTANCE module, int id, IconResource* out);

namespace {

// One record serves both icons and cursors, so a single handle lookup covers both. A cursor
// carries only a Qt shape and leaves image null, which is how PixmapOfIcon and IconPixels come to
// refuse it.
struct IconData {
  QImage image;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  bool isCursor = false;
  // True means DestroyIcon leaves the entry in place. Only IconFromPixels clears it, because its
  // handles are not recorded in Tables::loaded and cannot be handed out a second time.
  bool shared = true;
};

struct MenuItem {
  UINT flags;
  // The command number, or for an item with MF_POPUP the HMENU of the submenu, stored as an
  // integer. Check the flag before using the value as either one.
  UINT_PTR id;
  std::string text;
};

struct MenuData {
  std::vector<MenuItem> items;
};

// The mutex guards every other field here and is not recursive. The public menu and icon functions
// lock it themselves, so code holding it must not call them.
struct Tables {
  std::mutex mutex;
  std::map<uintptr_t, IconData> icons;
  // Maps module and resource id to the handle already given out, so loading the same resource
  // again returns the same handle. Cursor keys have an extra bit set, see LoadCursorA.
  std::map<std::pair<HINSTANCE, uintptr_t>, uintptr_t> loaded;
  std::map<uintptr_t, MenuData> menus;
  std::map<std::pair<HINSTANCE, uintptr_t>, MenuTemplate> menuResources;
  // Icons, cursors and menus draw from this one counter, so a handle of one kind is not found in
  // the map of another.
  uintptr_t next = 0x40000;
  HCURSOR current = nullptr;
};

// The tables are allocated once and not deleted, so they remain usable while other static objects
// are being destroyed at exit.
Tables& GetTables() {
  static Tables* t = new Tables();
  return *t;
}

// Call with the mutex held. Handles go up in steps of 4: the first is 0x40000, the next 0x40004.
// Destroyed handles are not reused, so a stale one fails its lookup.
uintptr_t NewHandle(Tables& t) {
  uintptr_t h = t.next;
  t.next += 4;
  return h;
}

// Draws the icon from the current Qt style, which needs the application object first. Ids without
// a case, such as 32516, get the information icon.
QImage StandardIcon(int id) {
  EnsureApplication();
  QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
  switch (id) {
    case 32513: which = QStyle::SP_MessageBoxCritical; break;
    case 32514: which = QStyle::SP_MessageBoxQuestion; break;
    case 32515: which = QStyle::SP_MessageBoxWarning; break;
    case 32512: which = QStyle::SP_DesktopIcon; break;
  }
  QIcon icon = QApplication::style()->standardIcon(which);
  QImage image = icon.pixmap(32, 32).toImage();
  // A style may have no pixmap for the request. A transparent 32x32 image is used instead, because
  // a null image would make PixmapOfIcon report the icon as missing.
  if (image.isNull()) {
    image = QImage(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
  }
  return image;
}

// Ids without a case give the arrow, 32512 among them.
Qt::CursorShape CursorShape(uintptr_t id) {
  switch (id) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
  }
  return Qt::ArrowCursor;
}

// Call with the mutex held, and use the pointer only while holding it: DestroyIcon on another
// thread may erase the entry.
IconData* FindIcon(HICON icon) {
  Tables& t = GetTables();
  auto it = t.icons.find(reinterpret_cast<uintptr_t>(icon));
  return it == t.icons.end() ? nullptr : &it->second;
}

MenuData* FindMenu(HMENU menu) {
  Tables& t = GetTables();
  auto it = t.menus.find(reinterpret_cast<uintptr_t>(menu));
  return it == t.menus.end() ? nullptr : &it->second;
}

// With MF_BYPOSITION, item is a zero-based index that counts separators too. Otherwise it is a
// command id, the first match wins and separators are skipped; submenus are not searched. The
// result points into the items vector, so a later AppendMenuA may invalidate it. A null menu is
// accepted, which lets callers pass FindMenu's result straight in.
MenuItem* FindItem(MenuData* m, UINT item, UINT flags) {
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuItem& i : m->items)
    if (i.id == item && !(i.flags & MF_SEPARATOR)) return &i;
  return nullptr;
}

}  // namespace

// Turns text such as "#32514" into the icon with that number, here the question icon. Text without
// the leading #, or whose number is zero or unreadable, gives null.
HICON IconFromText(const char* text) {
  if (!text || text[0] != '#') return nullptr;
  int id = atoi(text + 1);
  return id > 0 ? LoadIconA(nullptr, MAKEINTRESOURCEA(id)) : nullptr;
}

// Returns a null pixmap for an unknown handle or a cursor. The image is stretched to a square, so
// a 32x16 icon drawn at size 32 doubles in height.
QPixmap PixmapOfIcon(HICON icon, int size) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  IconData* d = FindIcon(icon);
  if (!d || d->image.isNull()) return QPixmap();
  return QPixmap::fromImage(d->image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace user_internal

using namespace user_internal;

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  Tables& t = GetTables();
  {
    // The lock covers only the lookup and is taken again to store the result, so the Qt style work
    // and the resource search run without it.
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.loaded.find({instance, id});
    if (it != t.loaded.end()) return reinterpret_cast<HICON>(it->second);
  }
  IconData data;
  IconResource resource;
  // The system range is tested before the module's resources, so a module cannot replace these ids
  // with its own. The module still forms part of the key, so two modules get separate handles for
  // the same system icon.
  if (id >= 32512 && id <= 32517) {
    data.image = StandardIcon(static_cast<int>(id));
  } else if (FindIconResource(instance, static_cast<int>(id), &resource)) {
    // Source rows are packed with no gap, resource.width pixels of four bytes each. Going through
    // scanLine for each row keeps the copy right whatever line stride QImage uses.
    QImage image(resource.width, resource.height, QImage::Format_ARGB32);
    for (int y = 0; y < resource.height; ++y)
      std::memcpy(image.scanLine(y), resource.pixels + y * resource.width,
                  static_cast<size_t>(resource.width) * 4);
    data.image = image;
  } else {
    // A failure is not recorded, so a later call searches again.
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t handle = NewHandle(t);
  t.icons[handle] = data;
  t.loaded[{instance, id}] = handle;
  return reinterpret_cast<HICON>(handle);
}

BOOL DestroyIcon(HICON icon) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  IconData* d = FindIcon(icon);
  if (!d) return FALSE;
  if (!d->shared) t.icons.erase(reinterpret_cast<uintptr_t>(icon));  // made from pixels
  return TRUE;  // loaded icons are shared and stay
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  EnsureApplication();  // a pixmap needs Qt's application object
  QPixmap pixmap = PixmapOfIcon(icon, 32);
  if (pixmap.isNull()) return FALSE;
  // A device context without a painter is not an error: nothing is drawn and the result is still
  // TRUE.
  if (QPainter* painter = gdi_bridge::PainterOf(dc)) painter->drawPixmap(x, y, pixmap);
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (id < 32512 || id > 32651) return nullptr;
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Icon and cursor ids overlap: 32513 is the critical icon and also the text cursor. Resource ids
  // fit in 16 bits, so setting bit 20 keeps the keys apart: 0x7F01 becomes 0x107F01. The module is
  // left out of the key, so all modules share one handle per cursor.
  auto key = std::make_pair(static_cast<HINSTANCE>(nullptr), id | 0x100000);
  auto it = t.loaded.find(key);
  if (it != t.loaded.end()) return reinterpret_cast<HCURSOR>(it->second);
  (void)instance;
  IconData data;
  data.isCursor = true;
  data.cursor = CursorShape(id);
  uintptr_t handle = NewHandle(t);
  t.icons[handle] = data;
  t.loaded[key] = handle;
  return reinterpret_cast<HCURSOR>(handle);
}

namespace {
bool g_waiting = false;  // the GUI thread's override cursor is ours
}  // namespace

void user_icons::EndWaitCursor() {
  // Does nothing unless SetCursor installed the override, so an override set elsewhere in the
  // program is not popped by mistake.
  if (!g_waiting) return;
  QApplication::restoreOverrideCursor();
  g_waiting = false;
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.current = nullptr;
}

// A wait cursor shows over every window of the program, wherever the
// pointer is, until another cursor is set (as a window's cursor is on the
// next mouse move); other cursors go to the widget under the pointer.
HCURSOR SetCursor(HCURSOR cursor) {
  Tables& t = GetTables();
  Qt::CursorShape shape = Qt::ArrowCursor;
  HCURSOR old;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    old = t.current;
    t.current = cursor;
    // A null or unknown handle keeps the arrow, yet is still stored as current and returned by the
    // next call.
    if (IconData* d = FindIcon(cursor)) shape = d->cursor;
  }
  // The lock is released before this point, since code on the GUI thread takes the same mutex. The
  // lambda captures locals by reference, so it has to finish before SetCursor returns.
  OnGuiThread([&] {
    if (shape == Qt::WaitCursor || shape == Qt::BusyCursor) {
      // Qt keeps override cursors on a stack. Changing the top one rather than pushing another
      // keeps our share at one entry, so a single restore ends the wait.
      if (g_waiting) QApplication::changeOverrideCursor(shape);
      else QApplication::setOverrideCursor(shape);
      g_waiting = true;
      return;
    }
    if (g_waiting) {
      // The end of a wait: the widgets show their own cursors again.
      QApplication::restoreOverrideCursor();
      g_waiting = false;
      return;
    }
    if (QWidget* w = QApplication::widgetAt(QCursor::pos())) w->setCursor(shape);
  });
  return old;
}

HCURSOR GetCursor() {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.current;
}

HMENU CreateMenu() {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t handle = NewHandle(t);
  t.menus[handle] = MenuData();
  return reinterpret_cast<HMENU>(handle);
}

HMENU CreatePopupMenu() { return CreateMenu(); }

// Destroys the submenus along with the menu. A second call with the same handle finds nothing and
// returns FALSE.
BOOL DestroyMenu(HMENU menu) {
  std::vector<HMENU> popups;
  {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.menus.find(reinterpret_cast<uintptr_t>(menu));
    if (it == t.menus.end()) return FALSE;
    // Submenu handles are collected before the erase frees the items, and destroyed after the lock
    // is released, because the recursive call locks the mutex again.
    for (const MenuItem& i : it->second.items)
      if (i.flags & MF_POPUP) popups.push_back(reinterpret_cast<HMENU>(i.id));
    t.menus.erase(it);
  }
  for (HMENU popup : popups) DestroyMenu(popup);
  return TRUE;
}

// Registering the same module and id again replaces the template. Menus already built from the old
// one keep their items.
void RegisterMenuResource(HINSTANCE module, const MenuTemplate& menu) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.menuResources[{module, static_cast<uintptr_t>(menu.id)}] = menu;
}

namespace {

// Builds one popup level and recurses for nested ones. AppendMenuA and CreatePopupMenu lock for
// themselves, so call this without the mutex.
HMENU BuildMenu(const std::vector<MenuItemTemplate>& items) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItemTemplate& item : items) {
    // A non-empty popup list decides that the item is a submenu, whatever its flags say.
    // MF_SEPARATOR is removed because AppendMenuA would drop the text.
    if (!item.popup.empty())
      AppendMenuA(menu, (item.flags & ~static_cast<UINT>(MF_SEPARATOR)) | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(BuildMenu(item.popup)), item.text.c_str());
    else
      AppendMenuA(menu, item.flags & ~static_cast<UINT>(MF_POPUP), item.id, item.text.c_str());
  }
  return menu;
}

UINT g_chosenMenuItem = 0;  // GUI thread: the responder's answer

}  // namespace

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (id >> 16) return nullptr;  // menus go by number
  MenuTemplate menu;
  {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.menuResources.find({instance, id});
    // A template registered under the null module serves as a fallback for any module without its
    // own menu of that number.
    if (it == t.menuResources.end()) it = t.menuResources.find({nullptr, id});
    if (it == t.menuResources.end()) return nullptr;
    // The template is copied so that the lock can be dropped before the building calls below,
    // which take it themselves. Each load builds a new, independent menu.
    menu = it->second;
  }
  HMENU bar = CreateMenu();
  for (const MenuItemTemplate& item : menu.items) {
    if (!item.popup.empty())
      AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(item.popup)), item.text.c_str());
    else
      AppendMenuA(bar, item.flags, item.id, item.text.c_str());
  }
  return bar;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenuItem* i = position < 0 ? nullptr : FindItem(FindMenu(menu), static_cast<UINT>(position), MF_BYPOSITION);
  // Gives null for plain items as well as for positions out of range.
  return i && (i->flags & MF_POPUP) ? reinterpret_cast<HMENU>(i->id) : nullptr;
}

void ChooseMenuItem(UINT id) { g_chosenMenuItem = id; }

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  std::vector<MenuItem> items;
  {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    MenuData* m = FindMenu(menu);
    if (!m) return FALSE;
    // The items are copied because the popup and the responder may run other code that uses the
    // menu functions, which could not lock the mutex if it were held here.
    items = m->items;
  }
  if (!IsWindow(owner)) return FALSE;
  UINT chosen = 0;
  if (ModalRunsUnattended()) {
    chosen = 0;  // nobody could choose
  } else {
    ModalContext context;
    context.window = owner;
    context.kind = ModalKind::kMenu;
    for (const MenuItem& item : items) context.text += item.text + "\n";
    // Cleared first so that an answer left from an earlier menu is not taken for this one. Zero
    // means nothing was chosen.
    g_chosenMenuItem = 0;
    // The responder answers in place of the user; without one the menu
    // runs its own loop (never offscreen, where nobody could answer).
    bool answered = InvokeMenuResponder(context);
    chosen = g_chosenMenuItem;
    if (!answered && QGuiApplication::platformName() == "offscreen") answered = true;
    if (!answered) {
      QMenu popup(WidgetOf(GetAncestor(owner, GA_ROOT)));
      for (const MenuItem& item : items) {
        if (item.flags & MF_SEPARATOR) {
          popup.addSeparator();
          continue;
        }
        if (item.flags & MF_POPUP) continue;  // nested menus are not offered here
        QString text = ToQString(item.text);
        QAction* action = popup.addAction(text);
        action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      }
      QAction* action = popup.exec(QPoint(x, y));
      chosen = action ? static_cast<UINT>(action->data().toULongLong()) : 0;
    }
  }
  // Only an offered, enabled command counts.
  bool offered = false;
  for (const MenuItem& item : items)
    if (chosen && item.id == chosen && !(item.flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED))) offered = true;
  // The check covers the responder's answer too: if it names id 7 and that item is grayed, the
  // result is 0 and no command is sent.
  if (!offered) chosen = 0;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // The owner is checked again because it may have been destroyed while the menu was open.
  if (chosen && IsWindow(owner)) SendMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenuData* m = FindMenu(menu);
  if (!m) return FALSE;
  // The text is copied, so the caller's buffer is not needed afterwards. Separators and null text
  // store an empty string.
  m->items.push_back({flags, id, (flags & MF_SEPARATOR) || !text ? std::string() : std::string(text)});
  return TRUE;
}

// The flags argument does two jobs: MF_BYPOSITION selects how the item is found, and the grayed
// and disabled bits become its new state. The result is the previous state of those bits, so
// enabling a grayed item returns MF_GRAYED. An item that is not found gives -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenuItem* i = FindItem(FindMenu(menu), item, flags);
  if (!i) return -1;
  UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

int GetMenuItemCount(HMENU menu) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenuData* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenuData* m = FindMenu(menu);
  // The sign is tested before the cast, which would turn a negative position into a huge index.
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFFFFFF;
  const MenuItem& i = m->items[static_cast<size_t>(position)];
  return (i.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(i.id);
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenuItem* i = FindItem(FindMenu(menu), item, flags);
  if (!i) return 0;
  // Without a buffer the call reports the full length, not counting the terminator, so a caller
  // needs one byte more than that.
  if (!buffer || size <= 0) return static_cast<int>(i->text.size());
  // One byte is kept for the terminator. With size 5, "Close me" is cut to "Clos" and the result
  // is 4.
  int n = std::min<int>(size - 1, static_cast<int>(i->text.size()));
  std::memcpy(buffer, i->text.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
  Window* w = FindWindowData(window);
  if (!w || !(w->style & WS_SYSMENU)) return nullptr;
  // Reverting only drops the cached menu, including changes the program made to it. The next call
  // without revert builds the standard one afresh.
  if (revert) {
    if (w->systemMenu) DestroyMenu(w->systemMenu);
    w->systemMenu = nullptr;
    return nullptr;
  }
  if (!w->systemMenu) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Wiederherstellen");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Verschieben");
    // The umlauts are single bytes. The literal is split after \xDF because the following e is a
    // hex digit and would be read as part of the escape.
    AppendMenuA(menu, MF_STRING, SC_SIZE, "&Gr\xF6\xDF" "e \xE4ndern");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimieren");
    AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximieren");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Schlie\xDF" "en\tAlt+F4");
    w->systemMenu = menu;
  }
  return w->systemMenu;
}

namespace user_internal {

// Returns false only when the root window has no system menu or no widget. A menu closed without a
// choice still returns true.
bool TrackSystemMenu(HWND window, POINT screen) {
  HWND root = GetAncestor(window, GA_ROOT);
  HMENU menu = GetSystemMenu(root, FALSE);
  QWidget* widget = WidgetOf(root);
  if (!menu || !widget) return false;
  std::vector<MenuItem> items;
  {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (MenuData* m = FindMenu(menu)) items = m->items;
  }
  // The standard items are offered as the window's styles and state allow.
  DWORD style = static_cast<DWORD>(GetWindowLongPtrA(root, GWL_STYLE));
  // A maximized window, for example, can be restored but not moved, sized or maximized; minimizing
  // still depends on its style.
  bool changed = IsIconic(root) || IsZoomed(root);
  auto allowed = [&](UINT_PTR id) {
    switch (id) {
      case SC_RESTORE: return changed;
      case SC_MOVE: return !IsZoomed(root);
      case SC_SIZE: return (style & WS_THICKFRAME) != 0 && !changed;
      case SC_MINIMIZE: return (style & WS_MINIMIZEBOX) != 0 && !IsIconic(root);
      case SC_MAXIMIZE: return (style & WS_MAXIMIZEBOX) != 0 && !IsZoomed(root);
    }
    // Other ids, such as SC_CLOSE or items added by the program, depend on their own flags alone.
    return true;
  };
  QMenu popup(widget);
  for (const MenuItem& item : items) {
    if (item.flags & MF_SEPARATOR) {
      popup.addSeparator();
      continue;
    }
    QAction* action = popup.addAction(ToQString(item.text));
    action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)) && allowed(item.id));
  }
  QAction* chosen = popup.exec(QPoint(screen.x, screen.y));
  // The window may have gone while the menu was open. The command is posted, so it is handled
  // after this function returns. The casts to short keep the low 16 bits of each coordinate, so -5
  // can be read back as -5 from its half of lParam.
  if (chosen && IsWindow(root))
    PostMessageA(root, WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().toULongLong()),
                 MAKELPARAM(static_cast<short>(screen.x), static_cast<short>(screen.y)));
  return true;
}

}  // namespace user_internal

namespace user_icons {

HICON IconFromPixels(int width, int height, const uint32_t* argb) {
  // The limit of 1024 on each side also keeps the size calculations small, at most 4 MB of pixels.
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || !argb) return nullptr;
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), argb + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
  IconData data;
  data.image = image;
  // Marks the icon as the caller's to release: DestroyIcon erases it.
  data.shared = false;
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t handle = NewHandle(t);
  t.icons[handle] = data;
  return reinterpret_cast<HICON>(handle);
}

// Copies the pixels out as tightly packed rows, the layout IconFromPixels accepts. On false the
// outputs are left untouched; on success all three pointers must be valid.
bool IconPixels(HICON icon, int* width, int* height, std::vector<uint32_t>* argb) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> lock(t.mutex);
  IconData* d = FindIcon(icon);
  if (!d || d->isCursor || d->image.isNull()) return false;
  // Images taken from a Qt style may be in another format, such as premultiplied alpha, so they
  // are converted before the raw copy.
  QImage image = d->image.convertToFormat(QImage::Format_ARGB32);
  *width = image.width();
  *height = image.height();
  argb->resize(static_cast<size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(argb->data() + static_cast<size_t>(y) * image.width(), image.constScanLine(y),
                static_cast<size_t>(image.width()) * 4);
  return true;
}

}  // namespace user_icons

// Sets the cursor of one window's widget without changing what GetCursor reports or ending a wait
// cursor. A null or unknown cursor gives the arrow, and a window without a widget is ignored.
void user_icons::SetWindowCursor(HWND window, HCURSOR cursor) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (IconData* d = FindIcon(cursor)) shape = d->cursor;
  }
  OnGuiThread([&] {
    if (QWidget* w = WidgetOf(window)) w->setCursor(shape);
  });
}
