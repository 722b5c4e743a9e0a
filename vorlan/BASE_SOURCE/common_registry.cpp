// common_utils: file associations and registry trees (no caller).
#include <string.h>

#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

// Writes and removes file associations under HKEY_CLASSES_ROOT and looks up the command behind
// one. An association is two linked keys: the dotted extension names a class, and the class holds
// the description and the open command. SetDefaultValue and ReadDefaultValue handle the unnamed
// value of such keys, and DeleteRegistryTree removes a class with its subkeys.
bool SetDefaultValue(HKEY root, const std::string& key, const std::string& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  LONG result =
      RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

bool ReadDefaultValue(HKEY root, const std::string& key, std::string& value) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  char buffer[1024] = "";
  // One byte is held back for the terminator, since a registry string may be stored without one.
  // Longer values fail the query.
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  LONG result =
      RegQueryValueExA(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS) return false;
  buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
  value = buffer;
  return true;
}

}  // namespace

bool RegisterFileAssociation(const char* ext, const char* description, const char* command) {
  if (!ext || !*ext || !command) return false;
  // For "abc" the key ".abc" points to the class "abc_auto_file". The extension is passed without
  // its dot.
  std::string className = std::string(ext) + "_auto_file";
  bool ok = SetDefaultValue(HKEY_CLASSES_ROOT, std::string(".") + ext, className);
  // The call stands left of && so that it runs even after an earlier failure.
  if (description) ok = SetDefaultValue(HKEY_CLASSES_ROOT, className, description) && ok;
  ok = SetDefaultValue(HKEY_CLASSES_ROOT, className + "\\shell\\open\\command",
                       std::string(command) + " %1") &&
       ok;
  return ok;
}

bool UnregisterFileAssociation(const char* ext) {
  if (!ext) return true;
  RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(".") + ext).c_str());
  DeleteRegistryTree(HKEY_CLASSES_ROOT, (std::string(ext) + "_auto_file").c_str());
  return true;
}

LONG DeleteRegistryTree(HKEY parent, const char* subKey) {
  // An empty name would open the parent itself, and its subkeys would then be deleted.
  if (!subKey || !*subKey) return ERROR_BADKEY;
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(parent, subKey, 0, DELETE | KEY_ENUMERATE_SUB_KEYS, &key);
  if (result != ERROR_SUCCESS) return result;
  // Names are collected first, because deleting during the enumeration would shift the indexes and
  // skip keys.
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    children.push_back(name);
  }
  for (const std::string& child : children) {
    result = DeleteRegistryTree(key, child.c_str());
    if (result != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  // RegDeleteKeyA refuses a key that still has subkeys, so a failed child ends the work here.
  if (result != ERROR_SUCCESS) return result;
  return RegDeleteKeyA(parent, subKey);
}

bool GetAssociatedCommand(const char* classKey, std::string& out) {
  out.clear();
  if (!classKey) return false;
  std::string className;
  if (!ReadDefaultValue(HKEY_CLASSES_ROOT, classKey, className)) return false;
  std::string command;
  if (!ReadDefaultValue(HKEY_CLASSES_ROOT, className + "\\shell\\open\\command", command))
    return false;
  // The quoted form is tried first so that its leading space and quotes go too: "C:\app.exe" "%1"
  // ends as C:\app.exe. Whatever follows the cut is dropped.
  size_t cut = command.rfind(" \"%1\"");
  if (cut == std::string::npos) cut = command.rfind(" /dde");
  if (cut == std::string::npos) cut = command.rfind("%1");
  if (cut != std::string::npos) command.erase(cut);
  std::string unquoted;
  for (char c : command)
    if (c != '"') unquoted += c;
  out = unquoted;
  return true;
}
