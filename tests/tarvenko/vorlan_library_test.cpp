/*
 * Binds modules of three kinds (complete, lacking one export, nonexistent) and checks which entry
 * points are set and what calls return afterwards. CVorlanLibrary fills its slots in the order of
 * kEntryPointNames, so a missing name leaves the slots before it bound and those after it null,
 * and the library then counts as not loaded. The tests therefore address slots by number and
 * depend on that order. The last test calls the underlying ResolveEntryPoints directly, on a
 * module handle it loads and frees itself.
 */
#include "tarvenko/vorlan_library.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tarvenko/entry_points.h"

namespace {

TEST(VorlanLibrary, BindsEveryExportOfACompleteModule) {
  CVorlanLibrary library;
  library.LoadModule(FAKE_VORLAN_COMPLETE);
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_TRUE(library.AllResolved());
  EXPECT_NE(library.EntryPoint(0), nullptr);
  EXPECT_NE(library.EntryPoint(CVorlanLibrary::kEntryPointCount - 1), nullptr);
  // The failed load further down gives 0 as well, so this result alone does not tell a bound
  // library from an unbound one.
  EXPECT_EQ(library.PrintTable(nullptr, "Standard", nullptr, nullptr, 0, nullptr, -1), 0);
}

TEST(VorlanLibrary, BindsEveryNameOfTheDatabaseLibrary) {
  CVorlanLibrary library;
  library.LoadModule(VORLAN_LIBRARY);
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_TRUE(library.AllResolved());
  for (int i = 0; i < CVorlanLibrary::kEntryPointCount; ++i)
    EXPECT_NE(library.EntryPoint(i), nullptr) << CVorlanLibrary::kEntryPointNames[i];
}

TEST(VorlanLibrary, AModuleLackingOneExportIsNotLoaded) {
  CVorlanLibrary library;
  library.LoadModule(FAKE_VORLAN_WITHOUT_SET_DATA);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_FALSE(library.AllResolved());
  // Resolution stops at the missing name; earlier slots are bound.
  EXPECT_NE(library.EntryPoint(20), nullptr);  // VORLAN_EmptyData
  EXPECT_EQ(library.EntryPoint(21), nullptr);  // VORLAN_SetData
  EXPECT_EQ(library.EntryPoint(22), nullptr);
  // VORLAN_PrintTable and VORLAN_Export sit at slots 47 and 46, behind the gap at 21. The wrappers
  // must give 0 here instead of calling through an unbound slot.
  EXPECT_EQ(library.PrintTable(nullptr, "Standard", nullptr, nullptr, 0, nullptr, -1), 0);
  EXPECT_EQ(library.Export(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr,
                           nullptr, nullptr),
            0);
}

TEST(VorlanLibrary, AMissingModuleLeavesTheProgramWithoutIt) {
  CVorlanLibrary library;
  library.LoadModule("/nonexistent/folder/libvorlan.so");
  EXPECT_FALSE(library.IsLoaded());
  CVorlanLibrary elsewhere;
  elsewhere.SetModuleName("/nonexistent/folder/vorlan.dll");
  elsewhere.Load();
  EXPECT_FALSE(elsewhere.IsLoaded());
  // Once a module is loaded, Load does nothing.
  CVorlanLibrary complete;
  complete.LoadModule(FAKE_VORLAN_COMPLETE);
  // The name set now belongs to a module that fails to load, so IsLoaded staying true shows that
  // Load did not try it.
  complete.SetModuleName(FAKE_VORLAN_WITHOUT_SET_DATA);
  complete.Load();
  EXPECT_TRUE(complete.IsLoaded());
}

TEST(VorlanLibrary, NamesInBindingOrder) {
  EXPECT_STREQ(CVorlanLibrary::kEntryPointNames[0], "VORLAN_SetApplicationName");
  EXPECT_STREQ(CVorlanLibrary::kEntryPointNames[21], "VORLAN_SetData");
  EXPECT_STREQ(CVorlanLibrary::kEntryPointNames[46], "VORLAN_Export");
  EXPECT_STREQ(CVorlanLibrary::kEntryPointNames[47], "VORLAN_PrintTable");
  EXPECT_STREQ(CVorlanLibrary::kEntryPointNames[85], "VORLAN_CountEntries");
  for (const char* name : CVorlanLibrary::kEntryPointNames) {
    EXPECT_STRNE(name, "VORLAN_GetItemCount");
  }
}

TEST(ResolveEntryPoints, StopsAtTheFirstMissingName) {
  // No requests are not a success when the module is null.
  EXPECT_FALSE(ResolveEntryPoints(nullptr, 0, nullptr));
  HMODULE module = LoadLibraryA(FAKE_VORLAN_WITHOUT_SET_DATA);
  ASSERT_NE(module, nullptr);
  FARPROC first = nullptr, missing = nullptr, later = nullptr;
  EntryPointRequest requests[] = {
      {&first, "VORLAN_OpenDB"}, {&missing, "VORLAN_SetData"}, {&later, "VORLAN_GetData"}};
  // VORLAN_GetData does exist in this module, as the single request below proves. It stays null
  // here because the missing second name ends the run.
  EXPECT_FALSE(ResolveEntryPoints(module, 3, requests));
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(later, nullptr);
  EXPECT_TRUE(ResolveEntryPoints(module, 1, &requests[2]));
  EXPECT_NE(later, nullptr);
  FreeLibrary(module);
}

}  // namespace
