// File and folder operations of the foundation library through the shell
// layer: copying, moving, renaming and deleting files and folder trees.
//
// Each takes one path or wildcard pattern for source and target of at
// most 259 characters. The result is true when the shell reports success;
// nothing is shown, and nothing is kept for undo. Any thread.
#pragma once

#include "platform/kernel/kernel.h"

// The last error of a file operation whose pattern matched only folders.
constexpr DWORD kOnlyFoldersMatchedError = 0x10000000;

// Files only: a source pattern that matches only folders is refused
// (last error kOnlyFoldersMatchedError, false) and nothing is copied.
bool ShellCopyFiles(const char* from, const char* to, bool silent);
bool ShellDeleteFiles(const char* pattern, bool silent);
bool ShellRenameFiles(const char* from, const char* to, bool silent);

// Whole trees, folders included.
bool ShellCopyTree(const char* from, const char* to, bool silent);
// When the current folder lies inside the tree, it first moves up to the
// nearest folder outside it.
bool ShellMoveTree(const char* from, const char* to, bool silent);
bool DeleteDirectoryTree(const char* path, bool silent);

// The system calls of the same purpose, results unchanged (no caller).
bool CreateFolder(const char* path);
bool RemoveFolder(const char* path);
bool SetPathAttributes(const char* path, DWORD attributes);
DWORD GetPathAttributes(const char* path);
