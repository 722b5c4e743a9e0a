// Field exports: adding or moving a field, reading its definition, names,
// indexes and conversions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vorlan/interface/interface.h"

using namespace vorlan_interface;

namespace {

// Turns a null pointer into an empty string, because building a std::string from null is
// undefined. After this step a null text and an empty one can no longer be told apart.
std::string Text(const char* text) { return text ? text : ""; }

// Fills the field from the caller's description. Each text is copied through Text, so any of them
// may be null and none has to outlive the call. indexOut is not read, since it only carries a
// result back.
void TakeDescription(TDBFieldInfo& field, const FieldDescription& desc) {
  TDataTypeInfo& type = field.type;
  type.dataType = desc.dataType;
  type.sqlDataType = desc.sqlType;
  type.extendedDataType = desc.extendedType;
  type.maximumCharacters = desc.maxChars;
  type.decimals = desc.decimals;
  type.minimum = desc.minimum;
  type.maximum = desc.maximum;
  type.hasMinimum = desc.hasMinimum;
  type.hasMaximum = desc.hasMaximum;
  type.isCounter = desc.isCounter;
  type.reservedByteA = desc.reservedA;
  type.counterStart = desc.counterStart;
  type.counterValue = desc.counterValue;
  type.reservedByteB = desc.reservedB;
  type.mayBeEmpty = desc.mayBeEmpty;
  type.duplicatesAllowed = desc.duplicatesAllowed;
  type.readOnly = desc.readOnly;
  type.reservedByteC = desc.reservedC;
  type.runningNumber = desc.runningNumber;
  type.runningTotal = desc.runningTotal;
  // Only the lowest bit carries localLink, and the other option bits keep their values: 6 becomes
  // 7 when the link is local, and 7 goes back to 6 when it is not.
  if (desc.localLink)
    type.optionBits |= 1u;
  else
    type.optionBits &= ~1u;
  type.dateFormat = Text(desc.dateFormat);
  type.initialValue = Text(desc.initialValue);
  type.reservedText = Text(desc.reservedText);
  type.invalidInputMessage = Text(desc.invalidInputMessage);
  type.linkDatabase = Text(desc.linkDatabase);
  type.linkDisplayField = Text(desc.linkDisplayField);
  type.runningTotalSource = Text(desc.runningTotalSource);
  field.name = Text(desc.name);
  field.caption = Text(desc.caption);
}

// The reverse of TakeDescription, but without copying texts: the pointers in out lead into the
// field's own strings. They hold only while the field exists and those strings stay unchanged, so
// a caller that needs them longer must copy them. indexOut is not written.
void GiveDescription(const TDBFieldInfo& field, FieldDescription& out) {
  const TDataTypeInfo& type = field.type;
  out.dataType = type.dataType;
  out.sqlType = type.sqlDataType;
  out.extendedType = type.extendedDataType;
  out.maxChars = type.maximumCharacters;
  out.decimals = type.decimals;
  out.minimum = static_cast<double>(type.minimum);
  out.maximum = static_cast<double>(type.maximum);
  out.hasMinimum = type.hasMinimum;
  out.hasMaximum = type.hasMaximum;
  out.isCounter = type.isCounter;
  out.reservedA = type.reservedByteA;
  out.counterStart = static_cast<double>(type.counterStart);
  out.counterValue = static_cast<double>(type.counterValue);
  out.reservedB = type.reservedByteB;
  out.mayBeEmpty = type.mayBeEmpty;
  out.duplicatesAllowed = type.duplicatesAllowed;
  out.readOnly = type.readOnly;
  out.reservedC = type.reservedByteC;
  out.runningNumber = type.runningNumber;
  out.runningTotal = type.runningTotal;
  out.localLink = (type.optionBits & 1u) ? 1 : 0;
  out.dateFormat = type.dateFormat.c_str();
  out.initialValue = type.initialValue.c_str();
  out.reservedText = type.reservedText.c_str();
  out.invalidInputMessage = type.invalidInputMessage.c_str();
  out.linkDatabase = type.linkDatabase.c_str();
  out.linkDisplayField = type.linkDisplayField.c_str();
  out.name = field.name.c_str();
  out.caption = field.caption.c_str();
  out.runningTotalSource = type.runningTotalSource.c_str();
}

}  // namespace

// Returns 1 on success, 0 on failure and -3 for a name with a forbidden character. A name that
// already exists moves that field instead of adding one, unless failIfExists is set. position
// matters only for such a move, and indexOut is written only when a field is really added.
VORLAN_EXPORT int VORLAN_AddField(VORLAN_DB db, FieldDescription* desc, int position,
                                  int failIfExists) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    if (desc && desc->name) {
      int existing = -1;
      if (TDBFieldInfo* field = database->GetFieldByName(desc->name, &existing)) {
        if (failIfExists) {
          SetCode(11);
          return 0;
        }
        const int last = database->GetFieldCount() - 1;
        // The field was just found, so last is at least 0 and the clamp range is valid. With five
        // fields last is 4: position -1 or 9 gives 4, and -3 gives 0.
        int to = position == -1 ? last : std::clamp(position, 0, last);
        // An existing field takes over just the data type from the description; its caption,
        // limits, link and other settings stay as they were.
        field->type.dataType = desc->dataType;
        field->type.reservedByteC = 0;
        database->MoveField(existing, to);
        return 1;
      }
      // Reached only for names not yet in use, so an existing field whose name holds one of these
      // characters can still be moved.
      if (std::strpbrk(desc->name, "|\\{}")) return -3;
    }
    TDBFieldInfo descriptor;
    if (desc) {
      TakeDescription(descriptor, *desc);
      if (std::strpbrk(descriptor.name.c_str(), "|\\{}")) return -3;
    } else {
      // Without a description the field gets the first free numbered name and otherwise default
      // settings. If numbers 1 and 3 are taken, the loop stops at 2. The buffer is ample: 15
      // characters of text, at most 10 digits and the closing zero.
      for (int n = 1;; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "Neues Datenfeld%d", n);
        if (!database->GetFieldByName(name)) {
          descriptor.name = name;
          break;
        }
      }
    }
    // The linked external table gets the column first; when it refuses,
    // nothing is added.
    if (!database->ExternalAddField(nullptr, &descriptor)) {
      SetCode(28);
      return 0;
    }
    database->InsertField(descriptor, -1);
    database->modified = 1;
    // Counted after the insertion, so with four fields before, the new one is reported as index 4.
    // This relies on position -1 putting the field at the end.
    if (desc) desc->indexOut = database->GetFieldCount() - 1;
    return 1;
  });
}

// The size is the number of fields, not bytes. 0 comes back both for a database without fields and
// for a handle that Enter does not accept.
VORLAN_EXPORT int VORLAN_GetFieldSize(VORLAN_DB db) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    return database ? database->GetFieldCount() : 0;
  });
}

// The pointer leads into the field's own name string, so it holds only until the field is renamed
// or removed. Null stands for an unknown handle as well as for a bad index, and no code is set
// here to tell them apart.
VORLAN_EXPORT const char* VORLAN_GetFieldName(VORLAN_DB db, int index) {
  return Guarded<const char*>(nullptr, false, 0, [&]() -> const char* {
    TDBManager* database = Find(db);
    TDBFieldInfo* field = database ? database->GetField(index) : nullptr;
    return field ? field->name.c_str() : nullptr;
  });
}

VORLAN_EXPORT int VORLAN_GetFieldIndex(VORLAN_DB db, const char* name) {
  return Guarded(-1, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return -1;
    int index = -1;
    // A null name is tested first and is answered like an unknown one, with code 2 and -1.
    if (!name || !database->GetFieldByName(name, &index)) {
      SetCode(2);
      return -1;
    }
    return index;
  });
}

// The result lies in one shared buffer, so the next conversion may overwrite it. check counts only
// towards storage and yesNoAsText only towards display.
VORLAN_EXPORT const char* VORLAN_ConvertData(VORLAN_DB db, int index, const char* text,
                                             int toStorage, int yesNoAsText, int check) {
  return Guarded<const char*>(nullptr, true, 21, [&]() -> const char* {
    TDBManager* database = Enter(db);
    if (!database) return nullptr;
    TDBFieldInfo* field = database->GetField(index);
    if (!field) {
      SetCode(2);
      return nullptr;
    }
    std::string& buffer = State().convertBuffer;
    // Copied before the buffer is touched, because text may be the pointer an earlier call
    // returned, which leads into that same buffer.
    const std::string input = text ? text : "";
    if (toStorage) {
      // Converting into a local string first leaves the previous result in the buffer intact when
      // the input is refused. Without check, a refusal is ignored and whatever the conversion left
      // here is returned.
      std::string stored;
      const bool accepted = field->type.ConvertToStorage(input.c_str(), stored, check != 0, nullptr);
      // Refused input under check answers null with code 11.
      if (check && !accepted) {
        SetCode(11);
        return nullptr;
      }
      buffer = stored;
    } else {
      TDataTypeInfo::CreateDisplayString(field, input.c_str(), buffer, yesNoAsText != 0, false,
                                         database);
    }
    return buffer.c_str();
  });
}

// out receives the field itself. The optional linkOut receives the display field behind a link, or
// a copy of out for other types. The texts in both still belong to the fields.
VORLAN_EXPORT int VORLAN_GetFieldInfo(VORLAN_DB db, int index, FieldDescription* out,
                                      FieldDescription* linkOut) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBFieldInfo* field = database->GetField(index);
    if (!field) {
      SetCode(2);
      return 0;
    }
    if (!out) {
      SetCode(11);
      return 0;
    }
    // The caller's indexOut comes back unchanged, so the index must be taken from the argument,
    // not from the structure.
    const int32_t keep = out->indexOut;
    GiveDescription(*field, *out);
    out->indexOut = keep;
    if (!linkOut) return 1;
    if (field->type.dataType != kDataTypeLink) {
      // The whole structure is copied, so linkOut also takes over out's indexOut and shares its
      // text pointers. The link branch below keeps linkOut's own indexOut instead.
      std::memcpy(linkOut, out, sizeof(FieldDescription));
      return 1;
    }
    TDBManager* linked = nullptr;
    TDBFieldInfo* shown = nullptr;
    // A link that cannot be resolved does not fail the call: the result is still 1, and linkOut
    // keeps what the caller had put there.
    if (database->GetCrossTable(index, linked, shown) && shown) {
      const int32_t keepLink = linkOut->indexOut;
      GiveDescription(*shown, *linkOut);
      linkOut->indexOut = keepLink;
    }
    return 1;
  });
}
