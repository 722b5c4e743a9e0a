// The in-memory records of list views and sort definitions: plain data that
// the engine sorts by and the settings module stores and edits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One column of a list view, or one key of a sort definition.
struct TListSortAndDisplayFieldInfo {
  int32_t Version = 2;                 // record version, 2 when written
  uint8_t Alignment = 255;             // 255 by data type, 0 left, 1 right, 2 centred
  uint8_t Ascending = 1;               // sort direction: 1 ascending
  uint8_t PunctuationAsSymbol = 0;     // string sort of the text comparison
  uint8_t ReadOnly = 0;                // the host shows the column read-only
  int32_t Width = 100;                 // the host's column width, not interpreted
  std::string FieldName;               // resolved by name whenever used
  std::string Caption;                 // column title; empty: the field name
  int32_t Extra = 0;                   // stored and copied only
  int32_t FieldIndex = -1;             // run time only: resolved before a sort
};

// A named list view (Kind 0) or sort definition (Kind 1). Copies copy every
// field and every column.
struct TListAndSortDisplayFieldInfoData {
  std::vector<TListSortAndDisplayFieldInfo> Columns;  // first key first
  int32_t Version = 4;           // record version, 4 when written
  std::string Name;              // unique within its kind, ignoring case
  uint8_t Kind = 0;              // 0 list view, 1 sort definition
  int32_t StartEntry = -2;       // entry whose children a sort orders; -2 root
  uint8_t SortCategories = 0;    // 1: order the categories, not the records
  uint8_t Recursive = 1;         // 1: also order every child's children
  int32_t Extra = 0;             // stored and copied only
  uint8_t IgnoreCategories = 0;  // stored and copied only
  uint8_t NotifyControls = 0;    // a sort by it notifies the host
  std::string Description;
};
