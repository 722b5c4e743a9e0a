// CryptProtectData / CryptUnprotectData.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"

namespace {

// Encrypts small strings through the platform's data protection calls and checks when they can be
// decrypted again. Two helpers turn strings into DATA_BLOBs and back, so the tests see an empty
// string or false where the API call failed. The key lives in a file under the Windows folder,
// which follows XDG_CONFIG_HOME, and the second test switches that variable to get a different
// key.
std::string Protect(const std::string& plain, const std::string& entropy = "") {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB extra{static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, entropy.empty() ? nullptr : &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::string();
  // The output buffer belongs to the caller: copy it first, then release it with LocalFree.
  std::string blob(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(reinterpret_cast<HLOCAL>(out.pbData));
  return blob;
}

// Assigns plain only after a successful call, so a failure leaves the caller's string as it was.
// Empty entropy is passed as a null pointer.
bool Unprotect(const std::string& blob, std::string& plain, const std::string& entropy = "") {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB extra{static_cast<DWORD>(entropy.size()), reinterpret_cast<BYTE*>(const_cast<char*>(entropy.data()))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0, &out)) return false;
  plain.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(reinterpret_cast<HLOCAL>(out.pbData));
  return true;
}

TEST(CryptTest, RoundTripUnderAPrivateKeyFile) {
  std::string blob = Protect("geheim ä");
  ASSERT_FALSE(blob.empty());
  EXPECT_EQ(blob.find("geheim"), std::string::npos);
  EXPECT_NE(Protect("geheim ä"), blob);  // a new nonce each time
  std::string plain;
  ASSERT_TRUE(Unprotect(blob, plain));
  EXPECT_EQ(plain, "geheim ä");
  // Empty input must still yield a real blob, because an empty blob is refused, as the cut of 0
  // below shows.
  ASSERT_TRUE(Unprotect(Protect(""), plain));
  EXPECT_EQ(plain, "");
  struct stat info;
  ASSERT_EQ(stat((NativePathFromAnsi(WindowsFolderPath()) + "/protect.key").c_str(), &info), 0);
  // Only the owner may read or write the key.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST(CryptTest, DamagedBlobsEntropyAndAnotherUsersKeyFail) {
  std::string blob = Protect("geheim", "salz");
  std::string plain = "unchanged";
  EXPECT_FALSE(Unprotect(blob, plain));
  EXPECT_FALSE(Unprotect(blob, plain, "pfeffer"));
  ASSERT_TRUE(Unprotect(blob, plain, "salz"));
  // Flips one bit in bytes 0, 5, 10 and so on; a single changed bit must be noticed wherever it
  // falls.
  for (size_t i = 0; i < blob.size(); i += 5) {
    std::string damaged = blob;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x20);
    EXPECT_FALSE(Unprotect(damaged, plain, "salz")) << i;
  }
  // Cuts from nothing at all up to just the last byte lost; each must report invalid data.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{20}, blob.size() - 1}) {
    EXPECT_FALSE(Unprotect(blob.substr(0, cut), plain, "salz")) << cut;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
  // Another Windows folder is another user's key.
  std::string other = vorlan_test::MakeTempDir("user");
  std::string saved = getenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", other.c_str(), 1);
  EXPECT_FALSE(Unprotect(blob, plain, "salz"));
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  // With the old folder back the blob opens again, so the failure came from the key and not from
  // the blob.
  EXPECT_TRUE(Unprotect(blob, plain, "salz"));
}

}  // namespace
