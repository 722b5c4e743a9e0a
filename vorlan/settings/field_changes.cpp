#include "vorlan/settings/field_changes.h"

#include <sys/stat.h>

#include <memory>
#include <strings.h>

#include "platform/user/user.h"
#include "platform/user/user_constants.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/pool.h"

namespace {

bool EndsWithImport(const std::string& path) {
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".imp") == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void ApplyFieldChanges(TDBManager& database, HWND owner, std::vector<TDBFieldInfo*>& copies,
                       const std::vector<uint32_t>& deletedSerials) {
  // 1. Deletions; a refused one leaves the field and its values in place.
  for (uint32_t serial : deletedSerials) {
    const int index = database.FindFieldIndexBySerial(serial);
    if (index < 0 || !database.ExternalDeleteField(owner, database.GetField(index)) ||
        !database.DeleteField(index)) {
      DebugTrace("Error, could not delete datafield");
    }
  }

  // 2. Deleting moved value positions.
  for (TDBFieldInfo* copy : copies) {
    if (const TDBFieldInfo* field = database.FindFieldBySerial(copy->serial)) {
      copy->valuePosition = field->valuePosition;
    }
  }

  // 3. New fields, at the end; the copy becomes the database's field.
  for (TDBFieldInfo* copy : copies) {
    if (database.FindFieldBySerial(copy->serial) != nullptr) continue;
    if (!database.ExternalAddField(owner, copy)) continue;
    TDBFieldInfo descriptor = *copy;
    *copy = *database.InsertField(descriptor, -1);
  }

  // 4. Order and changes. The external changes are asked first; the new
  // order is then put in place whole, and only then are the accepted
  // settings copied into the database's own objects, so that a failure
  // leaves the old list. The database keeps each field's value position
  // and serial.
  std::vector<TDBFieldInfo*> order;
  std::vector<const TDBFieldInfo*> accepted;
  order.reserve(copies.size());
  for (TDBFieldInfo* copy : copies) {
    TDBFieldInfo* field = database.FindFieldBySerial(copy->serial);
    if (field == nullptr) continue;
    bool named = false;
    for (TDBFieldInfo* taken : order) named = named || taken == field;
    if (named) continue;
    order.push_back(field);
    accepted.push_back(database.ExternalChangeField(owner, field, copy) ? copy : nullptr);
  }
  if (!database.ReorderFields(order)) return;
  for (size_t i = 0; i < order.size(); ++i) {
    if (accepted[i] == nullptr) continue;
    TDBFieldInfo& field = *order[i];
    const int16_t position = field.valuePosition;
    const uint32_t serial = field.serial;
    field = *accepted[i];
    field.valuePosition = position;
    field.serial = serial;
  }
}

std::vector<std::string> LinkedFieldNames(const std::string& path) {
  std::vector<std::string> names;
  if (path.empty()) return names;
  auto list = [&names](const TDBManager& database) {
    for (int i = 0; i < database.GetFieldCount(); ++i) names.push_back(database.GetField(i)->name);
  };
  if (const TDBManager* open = DatabasePool().FindByName(path.c_str())) {
    list(*open);
    return names;
  }
  // An import definition would run an import against its data source just
  // to show a list: it lists nothing.
  if (EndsWithImport(path) || !IsRegularFile(path)) return names;
  auto database = std::make_unique<TDBManager>();
  if (database->Open(path.c_str(), false, true, false)) list(*database);
  return names;
}

void LoadLinkedFields(HWND list, const char* path) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : LinkedFieldNames(path != nullptr ? path : "")) {
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}
