// Data protection (CryptProtectData, CryptUnprotectData): secrets bound to
// the current user.
//
// A protected blob is AES-256-GCM under a random 256-bit key of the user,
// kept in the file "protect.key" of the Windows folder (mode 0600, made on
// first use). Blob: "KDP1", 12-byte nonce, ciphertext, 16-byte tag; the
// optional entropy is authenticated with it. Another user, another key file
// or a changed byte makes CryptUnprotectData fail (ERROR_INVALID_DATA).
// pDataOut->pbData is allocated with LocalAlloc; free it with LocalFree.
// Thread-safe.
#pragma once

#include "platform/kernel/win_types.h"

typedef struct _CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
} DATA_BLOB, CRYPT_INTEGER_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

// description and the prompt are accepted and not used; reserved must be null.
BOOL CryptProtectData(DATA_BLOB* dataIn, const wchar_t* description, DATA_BLOB* optionalEntropy,
                      void* reserved, void* promptStruct, DWORD flags, DATA_BLOB* dataOut);
// description, when given, receives null.
BOOL CryptUnprotectData(DATA_BLOB* dataIn, wchar_t** description, DATA_BLOB* optionalEntropy,
                        void* reserved, void* promptStruct, DWORD flags, DATA_BLOB* dataOut);
