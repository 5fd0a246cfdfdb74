/*
 * Packs a list of named files into one Bytes value and reads it back. PackAttachments writes the
 * magic and then, for each file, its name and its data, each after a little-endian length. Walk
 * checks the magic and steps through those records for both readers: UnpackAttachments copies each
 * file out, while AttachmentNames only joins the names. A value that is too short, lacks the magic
 * or has a length running past its end is refused as a whole.
 */
#include "data/attachments.h"

#include <cstdint>
#include <string_view>

namespace rowdesk {

namespace {

constexpr std::string_view kMagic{"RDATTACH", 8};

// Writes the low `bytes` bytes of value, lowest first; 0x0102 with 4 gives 02 01 00 00.
void PutLe(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Walks the files of a packed value, handing each name and the place of its
// data to `visit`; false when the value is not a packed list.
template <class Visit>
bool Walk(const Bytes& packed, Visit visit) {
  if (packed.size() < kMagic.size() ||
      std::string_view(reinterpret_cast<const char*>(packed.data()), kMagic.size()) != kMagic) {
    return false;
  }
  std::size_t at = kMagic.size();
  auto take = [&](int bytes, std::uint64_t& value) {
    // Compares the bytes left, not at + bytes, against the size, so a huge length cannot wrap the
    // sum.
    if (packed.size() - at < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= std::uint64_t{packed[at + static_cast<std::size_t>(i)]} << (8 * i);
    at += static_cast<std::size_t>(bytes);
    return true;
  };
  // The magic alone is an empty list and visits nothing. A truncated record fails the whole walk
  // even though visit already ran for earlier files, which the callers then discard.
  while (at < packed.size()) {
    std::uint64_t nameLength = 0, dataLength = 0;
    if (!take(4, nameLength) || packed.size() - at < nameLength) return false;
    const std::string_view name(reinterpret_cast<const char*>(packed.data() + at), nameLength);
    at += nameLength;
    if (!take(8, dataLength) || packed.size() - at < dataLength) return false;
    visit(name, at, static_cast<std::size_t>(dataLength));
    at += dataLength;
  }
  return true;
}

}  // namespace

Bytes PackAttachments(const std::vector<Attachment>& files) {
  Bytes out(kMagic.begin(), kMagic.end());
  for (const Attachment& file : files) {
    PutLe(out, file.name.size(), 4);
    out.insert(out.end(), file.name.begin(), file.name.end());
    PutLe(out, file.data.size(), 8);
    out.insert(out.end(), file.data.begin(), file.data.end());
  }
  return out;
}

std::optional<std::vector<Attachment>> UnpackAttachments(const Bytes& packed) {
  std::vector<Attachment> files;
  const bool ok = Walk(packed, [&](std::string_view name, std::size_t at, std::size_t size) {
    const auto first = packed.begin() + static_cast<std::ptrdiff_t>(at);
    files.push_back({std::string(name), Bytes(first, first + static_cast<std::ptrdiff_t>(size))});
  });
  if (!ok) return std::nullopt;
  return files;
}

std::optional<std::string> AttachmentNames(const Bytes& packed) {
  std::string names;
  bool first = true;
  const bool ok = Walk(packed, [&](std::string_view name, std::size_t, std::size_t) {
    if (!first) names += ", ";
    names += name;
    first = false;
  });
  if (!ok) return std::nullopt;
  return names;
}

}  // namespace rowdesk
