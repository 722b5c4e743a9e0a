// Key setup shared by the password forms (database bodies, files): the
// password's first 31 bytes as key text, a 32-byte key and block, ECB,
// zero padding, a zero initial vector. Internal to this folder.
#pragma once

#include "vorlan/srcpool/crypto/rijndael.h"

// Throws "Crypto: Error#4!" for a null password and "Crypto: Error#5!" for
// an empty one.
void MakePasswordKey(CRijndael& cipher, const char* password);
