#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strategy passwords are kept as a salted PBKDF2-HMAC-SHA256 hash:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". Only a comparison is ever needed.

namespace generator {

// The stored form of a password; nullopt when no random salt could be had.
std::optional<std::string> Password_Hash(std::string_view password);
// Whether the text is a stored form this module writes.
bool Password_IsHash(std::string_view stored);
// Whether `typed` is the password of the stored form; false for anything that is no stored form.
bool Password_Matches(std::string_view stored, std::string_view typed);

} // namespace generator
