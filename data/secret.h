// Secret: text that must not outlive its use, such as a database password.
// It is never copied by accident (only moved), and its bytes are
// overwritten before its memory is given back.
#pragma once

#include <string>
#include <string_view>

namespace rowdesk {

// Overwrites the bytes of `text` (in a way the compiler may not drop) and
// empties it.
void WipeText(std::string& text);

// `text` with the password of every URI in it left out, so that a message
// may name a URI a user gave without repeating its password: in
// "scheme://user:password@host/..." the ":password" part (up to the last
// '@' before the first '/', so that an unencoded '@' in the password is
// left out too), and every "password=" parameter of its query (the name in
// any case). A path that has lost a slash ("/dir/scheme:/user:password@host")
// counts as such a URI. Other text is returned as it is.
std::string WithoutUriPasswords(std::string_view text);

class Secret {
 public:
  Secret();
  // Copies `text`; the caller wipes its own copy.
  explicit Secret(std::string_view text);
  // The moved-from secret is empty; no copy of the bytes stays behind in it.
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret();

  std::string_view View() const { return text_; }
  bool Empty() const { return text_.empty(); }
  // Appends one byte (for readers that take a secret byte by byte).
  void Append(char byte);
  // Overwrites the bytes and empties the secret.
  void Wipe();

 private:
  // Kept beyond the string's in-place buffer from the start, so that a move
  // hands the buffer over instead of copying the bytes.
  std::string text_;
};

}  // namespace rowdesk
