// A small database builder for the view, walk and sort tests: categories
// and records made one by one (in no view until inserted), and the tree of
// a view written as text: "A(r1,_,r2),B" (empty slots as "_").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_environment.h"
#include "vorlan/engine/engine.h"

class TreeFixture : public testing::Test {
 public:
  // A category entry for a new category record below parentCategory (-2:
  // top level).
  TDBCategoryData* Category(const char* name, int32_t parentCategory = -2, int32_t position = -1,
                            uint8_t expanded = 1) {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = db.nextCategoryId++;
    category->parentCategoryId = parentCategory;
    category->name = name;
    category->expanded = expanded;
    const int32_t id = category->categoryId;
    EXPECT_TRUE(db.RegisterCategory(category));
    return db.NewEntry(id, -1, true, position, -1);
  }
  // A record entry in category (-2: top level).
  TDBCategoryData* Record(const char* title, int32_t category = -2, int32_t position = -1) {
    TDBRecordData* record = db.NewRecord(title);
    return db.NewEntry(category, record->recordId, false, position, -1);
  }
  // Inserts the entries in this order and numbers every view.
  void Insert(std::vector<TDBCategoryData*> entries) {
    db.AddEntriesToViews(entries, false);
    for (int v = 0; v < db.GetViewCount(); ++v) {
      NumberTree(&db.GetView(v)->root);
      db.GetView(v)->root.UpdateLevels();
    }
  }
  TDBNode* Node(const TDBCategoryData* entry, int view = 0) { return db.GetNode(entry, view); }

  std::string Tree(int viewIndex = 0) { return Subtree(&db.GetView(viewIndex)->root); }
  std::string Subtree(const TDBNode* node) {
    std::string text;
    if (node->children == nullptr) return text;
    for (const TDBNode* child : *node->children) {
      if (!text.empty()) text += ",";
      if (child == nullptr) {
        text += "_";
        continue;
      }
      text += db.GetEntryText(child->entryId, false);
      if (child->children != nullptr && !child->children->empty()) {
        text += "(";
        text += Subtree(child);
        text += ")";
      }
    }
    return text;
  }
  // Entry texts of a list.
  std::string Names(const std::vector<TDBCategoryData*>& entries) {
    std::string text;
    for (const TDBCategoryData* entry : entries) {
      if (!text.empty()) text += ",";
      text += db.GetEntryText(entry, false);
    }
    return text;
  }
  std::string Names(const std::vector<EntryId>& ids) {
    std::string text;
    for (EntryId id : ids) {
      if (!text.empty()) text += ",";
      text += db.GetEntryText(id, false);
    }
    return text;
  }
  // Every entry's sibling links agree with the slots, in every view.
  void ExpectLinksConsistent() {
    for (int v = 0; v < db.GetViewCount(); ++v) {
      std::vector<const TDBNode*> stack{&db.GetView(v)->root};
      while (!stack.empty()) {
        const TDBNode* node = stack.back();
        stack.pop_back();
        if (node->children == nullptr) continue;
        const TDBNode* previous = nullptr;
        for (const TDBNode* child : *node->children) {
          if (child == nullptr) continue;
          EXPECT_EQ(child->parent, node);
          EXPECT_EQ(child->previousSibling, previous);
          if (previous != nullptr) {
            EXPECT_EQ(previous->nextSibling, child);
          }
          previous = child;
          stack.push_back(child);
        }
        if (previous != nullptr) {
          EXPECT_EQ(previous->nextSibling, nullptr);
        }
      }
    }
  }

  FakeEnvironment environment;
  TDBManager db;
};
