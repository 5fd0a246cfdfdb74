#include "data/secret.h"

#include <cstring>
#include <utility>

namespace rowdesk {

void WipeText(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

namespace {

// Large enough for any password, so that the buffer never moves while a
// secret grows (a move would leave the old bytes behind unwiped).
constexpr std::size_t kReserved = 256;

}  // namespace

Secret::Secret() { text_.reserve(kReserved); }

Secret::Secret(std::string_view text) {
  text_.reserve(text.size() > kReserved ? text.size() : kReserved);
  text_.assign(text);
}

Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) {
  // The heap buffer went with the move; the other side starts afresh.
  WipeText(other.text_);
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    WipeText(text_);
    std::swap(text_, other.text_);
  }
  return *this;
}

Secret::~Secret() { WipeText(text_); }

void Secret::Append(char byte) {
  if (text_.size() == text_.capacity() || text_.capacity() < kReserved) {
    // Growing would free the old buffer with the bytes in it (and a small
    // buffer lives inside the string, where a move copies it): move them by
    // hand to a large buffer and wipe the old copy.
    std::string larger;
    larger.reserve(text_.capacity() < kReserved ? kReserved : 2 * text_.capacity());
    larger.assign(text_);
    WipeText(text_);
    text_.swap(larger);
  }
  text_.push_back(byte);
}

void Secret::Wipe() { WipeText(text_); }

}  // namespace rowdesk
