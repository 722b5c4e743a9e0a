// Internal: unixODBC's headers beside the layer's Windows types.
//
// unixODBC defines its own Windows types unless told that they exist; its
// SQLWCHAR must stay the 16-bit unit of the driver manager, while the
// layer's WCHAR is wchar_t, so WCHAR is renamed while the headers are read.
#pragma once

#include <cstdint>

#include "platform/kernel/win_types.h"

#ifndef ALREADY_HAVE_WINDOWS_TYPE
#define ALREADY_HAVE_WINDOWS_TYPE
#endif
#ifndef FAR
#define FAR
#endif
#ifndef SQL_API
#define SQL_API
#endif
// What unixODBC leaves to windows.h once told that it exists.
typedef signed char SCHAR;
typedef SCHAR SQLSCHAR;
typedef int SDWORD;
typedef unsigned int UDWORD;
typedef signed short int SWORD;
typedef unsigned short int UWORD;
typedef signed long SLONG;
typedef signed short SSHORT;
typedef double SDOUBLE;
typedef double LDOUBLE;
typedef float SFLOAT;
typedef void* PTR;
typedef signed short RETCODE;
typedef void* SQLHWND;
typedef unsigned short OdbcWideUnit;
#define WCHAR OdbcWideUnit
#define LPWSTR OdbcWideUnit*
#define LPCWSTR const OdbcWideUnit*
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#undef LPCWSTR
#undef LPWSTR
#undef WCHAR

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC speaks UTF-16");
