// The stored form of a password: an 18-character text of printable ASCII without blanks
// that holds a random salt (40 bits) and the first 64 bits of an Argon2id hash of the
// password under that salt, so the password itself is never written in any form. The empty
// password is stored as an empty field (blanks in the record), so a record written by hand
// without a password still lets its user in with an empty answer.
//
// The hashing cost is libsodium's interactive limits; tests may lower it. A stored hash
// can only be verified with the cost it was made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kobs {

inline constexpr size_t kStoredPasswordLength = 18;

// The stored form of a password (a fresh salt each call); empty for the empty password.
// Returns false only when the hashing itself failed (out of memory).
bool hashPassword(const std::string& password, std::string* stored);

// True when the password matches its stored form. An empty (or blank) stored form matches
// the empty password only; a damaged stored form matches nothing.
bool verifyPassword(const std::string& password, const std::string& stored);

// Sets the Argon2id cost (operations, memory in bytes); for tests, which use the lowest.
void setPasswordHashCost(uint64_t opsLimit, size_t memLimit);
// Back to libsodium's interactive limits.
void resetPasswordHashCost();

// Overwrites the text's bytes with zeros and empties it, so a password does not linger.
void wipeText(std::string& text);

}  // namespace kobs
