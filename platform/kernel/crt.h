// The C run-time file calls of the Windows CRT that the project uses:
// descriptors with share modes (_sopen), raw transfers, sizes, locks,
// access tests, and the path splitter.
//
// A descriptor from _sopen/_open is a POSIX descriptor; close it with
// _close (not close), which also drops its share mode and locks. Transfers
// are always raw: _O_TEXT and _O_BINARY make no difference. Errors set
// errno (EACCES for a sharing or lock conflict, as the CRT does) and the
// Win32 last error. Paths follow the rules of file.h. A descriptor never
// denies deleting or renaming its file (as FILE_SHARE_DELETE would allow).
// Thread-safe.
#pragma once

#include <stdio.h>

#include "platform/kernel/win_types.h"

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#define _O_NOINHERIT 0x0080
#define _O_SEQUENTIAL 0x0020
#define _O_RANDOM 0x0010

#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40

#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

#define _LK_UNLCK 0
#define _LK_LOCK 1
#define _LK_NBLCK 2
#define _LK_RLCK 3
#define _LK_NBRLCK 4

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Opens a file. oflag: access (_O_RDONLY, _O_WRONLY, _O_RDWR; 3 is
// refused with EINVAL), _O_CREAT, _O_TRUNC (applied after the share check),
// _O_EXCL, _O_APPEND; shflag: _SH_DENYRW, _SH_DENYWR, _SH_DENYRD or
// _SH_DENYNO (0 counts as _SH_DENYNO); pmode: _S_IWRITE for a created file
// to be writable, else it is read-only. Returns the descriptor or -1 (errno
// ENOENT, EEXIST, EACCES, EINVAL).
int _sopen(const char* name, int oflag, int shflag, int pmode);

// _sopen with _SH_DENYNO.
int _open(const char* name, int oflag, int pmode = _S_IREAD | _S_IWRITE);

// Closes a descriptor; 0 or -1 (EBADF).
int _close(int fd);

// Raw reads and writes; the count moved, or -1. _read gives 0 at the end.
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);

// Moves the position (origin SEEK_SET, SEEK_CUR, SEEK_END); the new
// position or -1 (EINVAL for a negative result). _lseek fails with EINVAL
// when the position does not fit in 32 bits.
long _lseek(int fd, long offset, int origin);
long long _lseeki64(int fd, long long offset, int origin);
long _tell(int fd);

// The file's size, or -1.
long _filelength(int fd);
long long _filelengthi64(int fd);

// Sets the size: a larger size adds zero bytes; the position stays. 0 or -1.
int _chsize(int fd, long size);

// Writes the data through to the disk. 0 or -1.
int _commit(int fd);

// Locks or unlocks `count` bytes from the current position against every
// other descriptor and handle, in any process. _LK_NBLCK/_LK_NBRLCK fail at
// once (EACCES); _LK_LOCK/_LK_RLCK try ten times a second apart, as the CRT
// does; _LK_UNLCK releases a range locked so. 0 or -1.
int _locking(int fd, int mode, long count);

// 0 when the file or folder exists and allows `mode` (0 exists, 2 write,
// 4 read, 6 both; a file without write permission bits fails 2), else -1
// (ENOENT, EACCES). Windows module names are checked as the files they
// stand for (see module.h).
int _access(const char* name, int mode);

// _S_IWRITE makes a file writable (owner write bit), its absence read-only
// (all write bits off). 0 or -1.
int _chmod(const char* name, int pmode);

// File-system calls on Windows-1252 names; 0 or -1 with errno.
int _unlink(const char* name);
int _mkdir(const char* name);
int _rmdir(const char* name);
int _chdir(const char* name);

// The current folder into buffer (size bytes), or null (ERANGE when too
// small). A null buffer is allocated with malloc (at least size bytes).
char* _getcwd(char* buffer, int size);

// fopen-style stream with a share flag (as _sopen), for the run-time
// streams that hold Windows-1252 names. Null with errno on failure.
FILE* _fsopen(const char* name, const char* mode, int shflag);

// Splits a path into drive ("X:" when the path starts with a letter and a
// colon, else ""), folder (up to and with the last "/" or "\"), file name
// and extension (from the last dot of the name, with the dot). Any output
// may be null; each gets at most its _MAX_* size less one, cut to fit.
// A path that starts with "/" is rooted: its folder starts with "/" and
// its drive is empty.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Joins the parts: drive (a colon added to a lone letter), folder (a "/"
// added unless it ends in "/" or "\"; "\" is kept when the folder uses it),
// name, and extension (a dot added when it has none). At most _MAX_PATH - 1
// characters are written.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
