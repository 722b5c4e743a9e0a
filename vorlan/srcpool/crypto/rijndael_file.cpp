// File encryption: a key-fingerprint header, then the file in 384-byte
// pieces.
#include "vorlan/srcpool/crypto/rijndael.h"

void CRijndael::EncryptFile(const std::string& source, const std::string&) {
  RequireKey();
  // Waits for the foundation library's file class.
  ThrowError(7, source);
}
