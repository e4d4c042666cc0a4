// Salted Argon2id password hashes packed into the 18 characters of the user record's
// password field: 5 bytes of salt and 8 bytes of hash, 104 bits, written six bits to a
// character in the alphabet below (the last character carries 2 bits, its other 4 are 0).
// The alphabet and the salt padding must stay fixed for as long as a user file written
// with them is to be read.
#include "users/password_hash.h"

#include <sodium.h>

#include <cstring>

#include "text/sjis.h"

namespace kobs {

namespace {

constexpr char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kSaltBytes = 5;
constexpr size_t kHashBytes = 8;
constexpr size_t kPackedBytes = kSaltBytes + kHashBytes;
static_assert((kPackedBytes * 8 + 5) / 6 == kStoredPasswordLength);
// Fills the short salt up to the salt size Argon2 wants; the same for every user.
constexpr char kSaltPadding[] = "kobs-users-";
static_assert(kSaltBytes + sizeof(kSaltPadding) - 1 == crypto_pwhash_SALTBYTES);

uint64_t gOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t gMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::string encode(const unsigned char* bytes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < kPackedBytes; ++i) {
    acc = (acc << 8) | bytes[i];
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(acc >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 0x3F];
  return out;
}

bool decode(const std::string& text, unsigned char* bytes) {
  if (text.size() != kStoredPasswordLength) return false;
  uint32_t acc = 0;
  int bits = 0;
  size_t n = 0;
  for (char c : text) {
    const char* p = c == '\0' ? nullptr : std::strchr(kAlphabet, c);
    if (p == nullptr) return false;
    acc = (acc << 6) | static_cast<uint32_t>(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (n < kPackedBytes) bytes[n++] = static_cast<unsigned char>(acc >> bits);
    }
    acc &= (1u << bits) - 1;
  }
  // The padding bits of the last character must be zero, or the text was not made here.
  return n == kPackedBytes && acc == 0;
}

bool derive(const std::string& password, const unsigned char* salt, unsigned char* hash) {
  unsigned char fullSalt[crypto_pwhash_SALTBYTES];
  std::memcpy(fullSalt, salt, kSaltBytes);
  std::memcpy(fullSalt + kSaltBytes, kSaltPadding, sizeof(kSaltPadding) - 1);
  unsigned char out[crypto_pwhash_BYTES_MIN];
  bool ok = crypto_pwhash(out, sizeof out, password.data(), password.size(), fullSalt, gOpsLimit, gMemLimit,
                          crypto_pwhash_ALG_ARGON2ID13) == 0;
  if (ok) std::memcpy(hash, out, kHashBytes);
  sodium_memzero(out, sizeof out);
  return ok;
}

}  // namespace

bool hashPassword(const std::string& password, std::string* stored) {
  if (password.empty()) {
    stored->clear();
    return true;
  }
  if (!ready()) return false;
  unsigned char packed[kPackedBytes];
  randombytes_buf(packed, kSaltBytes);
  if (!derive(password, packed, packed + kSaltBytes)) return false;
  *stored = encode(packed);
  return true;
}

bool verifyPassword(const std::string& password, const std::string& stored) {
  std::string field = trimmed(stored);
  if (field.empty()) return password.empty();
  if (password.empty() || !ready()) return false;
  unsigned char packed[kPackedBytes];
  if (!decode(field, packed)) return false;
  unsigned char hash[kHashBytes];
  if (!derive(password, packed, hash)) return false;
  bool same = sodium_memcmp(hash, packed + kSaltBytes, kHashBytes) == 0;
  sodium_memzero(hash, sizeof hash);
  return same;
}

void setPasswordHashCost(uint64_t opsLimit, size_t memLimit) {
  gOpsLimit = opsLimit;
  gMemLimit = memLimit;
}

void resetPasswordHashCost() {
  gOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  gMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

void wipeText(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

}  // namespace kobs
