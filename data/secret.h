// Secret: text that must not outlive its use, such as a database password.
//
// Its bytes live in memory of their own: locked against being swapped out
// where the system allows it (quietly unlocked where the limit refuses),
// left out of core dumps, and overwritten before the memory is given back.
// A secret is never copied by accident (only moved); Share gives a second
// hold on the same bytes instead of a copy. While any secret holds bytes the
// process is not dumpable: no core file is written and other processes of
// the same user may not read its memory; it is dumpable again (if it was)
// once the last one is gone.
#pragma once

#include <cstddef>
#include <memory>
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
  // The moved-from secret is empty.
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret();

  // Another hold on the same bytes (no copy of them is made); they are
  // overwritten when the last hold lets go.
  Secret Share() const;

  std::string_view View() const;
  // The bytes followed by a NUL, for C interfaces; "" for an empty secret.
  const char* CString() const;
  bool Empty() const { return View().empty(); }
  // Appends one byte (for readers that take a secret byte by byte). A
  // shared secret gets bytes of its own first.
  void Append(char byte);
  // Empties the secret. Its bytes are overwritten now, unless a share still
  // holds them; then they are when the last share lets go.
  void Wipe();

 private:
  class Bytes;
  std::shared_ptr<Bytes> bytes_;
};

}  // namespace rowdesk
