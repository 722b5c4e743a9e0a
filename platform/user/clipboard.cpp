// The clipboard over Qt's system clipboard: CF_TEXT as a GlobalAlloc block
// of Windows-1252 text (converted at the boundary), registered formats as
// raw bytes under their name.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/user/internal.h"

using namespace user_internal;

namespace {

// Bridges Win32 clipboard calls to Qt's clipboard. A thread opens the board, empties it, sets or
// gets data, and closes it; these calls check the open flag and the owning thread under the mutex,
// then reach Qt through OnGuiThread with the mutex released. Text travels as Qt text, while other
// formats travel as bytes under a MIME name built from their registered name.
struct Clipboard {
  std::mutex mutex;
  bool open = false;
  DWORD owner = 0;
  std::map<UINT, HANDLE> held;  // blocks handed out by GetClipboardData, freed on empty
  std::map<std::string, UINT> formats;
  std::map<UINT, std::string> names;
  UINT nextFormat = 0xC100;
};

Clipboard& Board() {
  static Clipboard* c = new Clipboard();
  return *c;
}

// The caller must hold the mutex, which is not recursive. Ids without a registered name, such as
// CF_TEXT, give an empty string.
QString MimeOf(UINT format) {
  Clipboard& c = Board();
  auto it = c.names.find(format);
  return it == c.names.end() ? QString() : "application/x-windows-" + QString::fromLatin1(it->second.c_str());
}

void FreeHeld(Clipboard& c) {
  for (auto& [f, h] : c.held) GlobalFree(h);
  c.held.clear();
}

}  // namespace

BOOL OpenClipboard(HWND) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Ownership goes by thread, not window. The owner may open again, but opens are not counted, so
  // one close ends them all.
  if (c.open && c.owner != GetCurrentThreadId()) return FALSE;
  c.open = true;
  c.owner = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.open || c.owner != GetCurrentThreadId()) return FALSE;
  c.open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = Board();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.open || c.owner != GetCurrentThreadId()) return FALSE;
    // Invalidates the handles that GetClipboardData gave out and that are still held.
    FreeHeld(c);
  }
  OnGuiThread([] { QApplication::clipboard()->clear(); });
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = Board();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.open || c.owner != GetCurrentThreadId() || !data) return nullptr;
  }
  SIZE_T size = GlobalSize(data);
  const char* bytes = static_cast<const char*>(GlobalLock(data));
  if (!bytes) return nullptr;
  std::string content(bytes, size);
  GlobalUnlock(data);
  // The block may be larger than its text, so the text ends at the first NUL; strnlen stays within
  // the block if there is none.
  if (format == CF_TEXT || format == CF_OEMTEXT) content = content.substr(0, strnlen(content.data(), content.size()));
  QString mime;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    mime = MimeOf(format);
  }
  if (format != CF_TEXT && format != CF_OEMTEXT && mime.isEmpty()) return nullptr;
  OnGuiThread([&] {
    auto* mimeData = new QMimeData();
    // setMimeData replaces the whole content, so the formats already there are copied first. That
    // lets several calls offer the same data in different formats.
    if (const QMimeData* old = QApplication::clipboard()->mimeData())
      for (const QString& f : old->formats()) mimeData->setData(f, old->data(f));
    if (mime.isEmpty()) mimeData->setText(ToQString(content));
    else mimeData->setData(mime, QByteArray(content.data(), static_cast<int>(content.size())));
    QApplication::clipboard()->setMimeData(mimeData);
  });
  // The clipboard owns the block from now on.
  GlobalFree(data);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = Board();
  QString mime;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.open || c.owner != GetCurrentThreadId()) return nullptr;
    mime = MimeOf(format);
  }
  std::string content;
  bool found = OnGuiThread([&]() -> bool {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return false;
    if (format == CF_TEXT || format == CF_OEMTEXT) {
      if (!data->hasText()) return false;
      content = FromQString(data->text());
      return true;
    }
    if (mime.isEmpty() || !data->hasFormat(mime)) return false;
    QByteArray bytes = data->data(mime);
    content.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
  });
  if (!found) return nullptr;
  // The extra byte holds a terminating zero for raw formats as well: 10 bytes of content request
  // an 11-byte block, and empty content requests 1.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, content.size() + 1);
  if (!block) return nullptr;
  char* p = static_cast<char*>(GlobalLock(block));
  std::memcpy(p, content.data(), content.size());
  p[content.size()] = 0;
  GlobalUnlock(block);
  std::lock_guard<std::mutex> lock(c.mutex);
  // The clipboard keeps ownership, so callers must not free the block. Its handle lasts until the
  // same format is fetched again or the clipboard is emptied; closing does not free it.
  if (c.held.count(format)) GlobalFree(c.held[format]);
  c.held[format] = block;
  return block;
}

// Needs no open clipboard, unlike GetClipboardData.
BOOL IsClipboardFormatAvailable(UINT format) {
  QString mime;
  {
    Clipboard& c = Board();
    std::lock_guard<std::mutex> lock(c.mutex);
    mime = MimeOf(format);
  }
  return OnGuiThread([&]() -> BOOL {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return FALSE;
    if (format == CF_TEXT || format == CF_OEMTEXT) return data->hasText();
    return !mime.isEmpty() && data->hasFormat(mime);
  });
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (!name || !*name) return 0;
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::string key = name;
  auto it = c.formats.find(key);
  if (it != c.formats.end()) return it->second;
  // The first new name gets 0xC100 and the next 0xC101; a name seen before returned its old id
  // above. Both maps must be filled together, as MimeOf looks up by id.
  UINT id = c.nextFormat++;
  c.formats[key] = id;
  c.names[id] = key;
  return id;
}
