// Digests of whole files and the comparison of two files by digest.
#pragma once

#include <cstdint>

// Told the progress of ComputeFileDigest after each piece; a false result
// cancels the digest.
typedef bool (*DigestProgressCallback)(int userValue, const char* fileName, long double fileSize,
                                       long double bytesRead);

// Computes the digest of the file by method (0 SHA-1, 1 SHA-256, 2 SHA-384,
// 3 SHA-512) into the 65-byte field digest (the digest, then zeros). Reads
// pieces of 64000 bytes; byteLimit -1 means the whole file, else reading
// stops at the piece that reaches the limit, which is not hashed. progress
// may be null. Returns true when the digest was written (without a limit:
// when as many bytes were read as the file's size), and true for an empty
// file, whose digest field is left as it was. A file that cannot be opened,
// or is a folder, sets *openFailed and gives false; a cancelling progress
// call gives false with the thread's last-error value 1000000. Throws
// std::runtime_error for a method above 3, and the CSHA "No data Added"
// text when the first piece already reaches the limit.
bool ComputeFileDigest(const char* fileName, unsigned int method, std::uint8_t* digest,
                       bool* openFailed, int byteLimit = -1,
                       DigestProgressCallback progress = nullptr, int userValue = 0);

// True when the two files have the same length and the same digest by the
// method (two empty files are equal; an empty file never equals one that is
// not). A file that cannot be opened, or is a folder, sets *openFailed and
// gives false. Throws std::runtime_error for a method above 3.
bool CompareFileDigests(const char* fileName1, const char* fileName2, unsigned int method,
                        bool* openFailed);
