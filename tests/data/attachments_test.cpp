/*
 * Checks that packed attachments unpack to the same names, bytes and order, that AttachmentNames
 * joins the names with ", ", and that truncated or unrelated bytes give no value.
 */
#include "data/attachments.h"

#include <gtest/gtest.h>

namespace rowdesk {
namespace {

TEST(AttachmentsTest, PackedFilesUnpackAsTheyWere) {
  // Covers an embedded zero byte, an empty body, a non-ASCII name and a body over 65535 bytes.
  const std::vector<Attachment> files{{"notes.txt", Bytes{'a', 'b', 0, 'c'}},
                                      {"empty.bin", {}},
                                      {"Übersicht.pdf", Bytes(70000, 0xFF)}};
  const Bytes packed = PackAttachments(files);
  const auto unpacked = UnpackAttachments(packed);
  ASSERT_TRUE(unpacked.has_value());
  ASSERT_EQ(unpacked->size(), 3u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ((*unpacked)[i].name, files[i].name);
    EXPECT_EQ((*unpacked)[i].data, files[i].data);
  }
  EXPECT_EQ(AttachmentNames(packed), "notes.txt, empty.bin, Übersicht.pdf");
  // Zero files still pack to readable bytes: their names are an empty string, not the nullopt that
  // empty input gives.
  EXPECT_EQ(AttachmentNames(PackAttachments({})), "");
}

TEST(AttachmentsTest, OtherBytesAreNotTakenForFiles) {
  Bytes packed = PackAttachments({{"a.txt", Bytes{1, 2, 3}}});
  packed.pop_back();  // the last file cut short
  EXPECT_FALSE(UnpackAttachments(packed).has_value());
  EXPECT_FALSE(AttachmentNames(packed).has_value());
  EXPECT_FALSE(AttachmentNames(Bytes{'R', 'D'}).has_value());
  EXPECT_FALSE(AttachmentNames(Bytes{}).has_value());
}

}  // namespace
}  // namespace rowdesk
