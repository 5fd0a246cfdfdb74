// The files attached to one value of an attachment column, packed into one
// Bytes value: the column is shown as its file names, and the binary pop-up
// offers each file's bytes. Attachment values are only read, never written
// back, so the packing is this program's own and lives only in memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/value.h"

namespace rowdesk {

struct Attachment {
  std::string name;  // the file's name, UTF-8
  Bytes data;        // the file's content
};

// "RDATTACH" then, per file: u32 name length, the name, u64 data length, the
// data; integers little-endian.
Bytes PackAttachments(const std::vector<Attachment>& files);

// The files of a packed value; nullopt when `packed` is not one.
std::optional<std::vector<Attachment>> UnpackAttachments(const Bytes& packed);

// The file names of a packed value, joined by ", "; nullopt when `packed` is
// not one. Reads only the names.
std::optional<std::string> AttachmentNames(const Bytes& packed);

}  // namespace rowdesk
