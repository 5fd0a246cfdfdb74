// Test support for database passwords of .mdb files: an encoder that writes
// a password into a copy's header page, made on its own from the format's
// description (its own RC4, its own mask) so that it checks the decoder
// rather than repeating it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace rowdesk::testing {

// The RC4 key stream of the header page's fixed key, from byte 0x18 of the
// page on.
inline std::array<std::uint8_t, 128> MdbHeaderKeyStream() {
  const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  int j = 0;
  for (int i = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  std::array<std::uint8_t, 128> stream{};
  int a = 0;
  int b = 0;
  for (std::uint8_t& byte : stream) {
    a = (a + 1) & 0xFF;
    b = (b + s[a]) & 0xFF;
    std::swap(s[a], s[b]);
    byte = s[(s[a] + s[b]) & 0xFF];
  }
  return stream;
}

// The header byte at `offset` (0x18 to 0x97) with the obfuscation undone.
inline std::uint8_t MdbPlainHeaderByte(const std::string& file, std::size_t offset) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(file.at(offset)) ^
                                   MdbHeaderKeyStream()[offset - 0x18]);
}

// Writes `plain` into the header at `offset` (within 0x18 to 0x97), as the
// file stores it.
inline void SetMdbPlainHeaderBytes(std::string& file, std::size_t offset,
                                   const std::string& plain) {
  const auto stream = MdbHeaderKeyStream();
  for (std::size_t k = 0; k < plain.size(); ++k) {
    file.at(offset + k) =
        static_cast<char>(static_cast<std::uint8_t>(plain[k]) ^ stream.at(offset + k - 0x18));
  }
}

// The file with `password` (UTF-16 units) as its database password. Version
// 3 files (header byte 0x14 is 0) take up to 20 characters of Latin-1 (the
// code page 1252 of the sample files agrees with it there); version 4 files
// up to 20 UTF-16 units, XORed with the whole days of the file's creation
// date (at 0x72) as a little-endian 32-bit integer, repeated.
inline std::string WithMdbPassword(std::string file, const std::u16string& password) {
  const bool version3 = file.at(0x14) == 0;
  std::string field(version3 ? 20 : 40, '\0');
  if (password.size() > 20) throw std::invalid_argument("a password holds 20 characters at most");
  for (std::size_t k = 0; k < password.size(); ++k) {
    const char16_t unit = password[k];
    if (version3) {
      if (unit > 0xFF || (unit >= 0x80 && unit < 0xA0)) {
        throw std::invalid_argument("not a Latin-1 character");
      }
      field[k] = static_cast<char>(unit);
    } else {
      field[2 * k] = static_cast<char>(unit & 0xFF);
      field[2 * k + 1] = static_cast<char>(unit >> 8);
    }
  }
  if (!version3) {
    std::string dateBytes(8, '\0');
    for (std::size_t k = 0; k < 8; ++k) {
      dateBytes[k] = static_cast<char>(MdbPlainHeaderByte(file, 0x72 + k));
    }
    double days = 0;
    std::memcpy(&days, dateBytes.data(), sizeof days);
    const auto whole = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(days)));
    for (std::size_t k = 0; k < field.size(); ++k) {
      field[k] = static_cast<char>(static_cast<std::uint8_t>(field[k]) ^
                                   static_cast<std::uint8_t>(whole >> (8 * (k % 4))));
    }
  }
  SetMdbPlainHeaderBytes(file, 0x42, field);
  return file;
}

}  // namespace rowdesk::testing
