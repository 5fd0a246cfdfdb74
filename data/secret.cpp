#include "data/secret.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace rowdesk {

void WipeText(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

// ---------------------------------------------------------------------------
// Passwords in URIs

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSchemeChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool EndsToken(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a query parameter's name, percent-decoded, is "password" in any
// case.
bool IsPasswordParameter(std::string_view name) {
  constexpr std::string_view kPassword = "password";
  std::size_t matched = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '%' && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 &&
        HexValue(name[i + 2]) >= 0) {
      c = static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
      i += 2;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (matched == kPassword.size() || c != kPassword[matched]) return false;
    ++matched;
  }
  return matched == kPassword.size();
}

// Appends the query `query` (the text after '?', up to the end of the URI)
// to `out` without its password parameters, with its '?' when anything is
// left. Returns whether it left one out.
bool AppendQueryWithoutPasswords(std::string_view query, std::string& out) {
  std::vector<std::string_view> kept;
  bool leftOut = false;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    if (IsPasswordParameter(parameter.substr(0, parameter.find('=')))) {
      leftOut = true;
    } else {
      kept.push_back(parameter);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    out += i == 0 ? '?' : '&';
    out += kept[i];
  }
  return leftOut;
}

}  // namespace

// Looks at every "scheme:/" in the text. Its authority runs to the next '/'
// or line break (blanks included: a password may hold them), and the user
// part to the last '@' in it; the query, after the user part, runs to a
// blank, a quote or a line break, as a URI quoted in a message does.
std::string WithoutUriPasswords(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this is in `out`
  std::size_t from = 0;
  for (std::size_t colon; (colon = text.find(':', from)) != std::string_view::npos;) {
    from = colon + 1;
    std::size_t scheme = colon;
    while (scheme > 0 && IsSchemeChar(text[scheme - 1])) --scheme;
    if (scheme == colon || !IsAsciiLetter(text[scheme]) || colon + 1 == text.size() ||
        text[colon + 1] != '/') {
      continue;
    }
    std::size_t authority = colon + 1;
    while (authority < text.size() && text[authority] == '/') ++authority;
    std::size_t authorityEnd = authority;
    while (authorityEnd < text.size() && text[authorityEnd] != '/' && text[authorityEnd] != '\n' &&
           text[authorityEnd] != '\r') {
      ++authorityEnd;
    }
    std::size_t afterUser = authority;
    for (std::size_t at = authorityEnd; at > authority; --at) {
      if (text[at - 1] != '@') continue;
      const std::size_t password = text.find(':', authority);
      if (password < at - 1) {
        out.append(text.substr(copied, password - copied));
        copied = at - 1;
      }
      afterUser = at;
      break;
    }
    // The next URI may start right after this one's user part.
    from = std::max(from, afterUser);
    std::size_t uriEnd = afterUser;
    while (uriEnd < text.size() && !EndsToken(text[uriEnd])) ++uriEnd;
    const std::size_t question = text.substr(0, uriEnd).find('?', afterUser);
    if (question != std::string_view::npos) {
      std::string query;
      if (AppendQueryWithoutPasswords(text.substr(question + 1, uriEnd - question - 1), query)) {
        out.append(text.substr(copied, question - copied));
        out += query;
        copied = uriEnd;
        from = std::max(from, uriEnd);
      }
    }
  }
  out.append(text.substr(copied));
  return out;
}

// ---------------------------------------------------------------------------
// Secret

namespace {

// The process's dumpable flag is the process's own: it is turned off while
// any secret's bytes exist, and back on after the last, if it was on.
constinit std::mutex dumpableLock;
std::size_t secretsHeld = 0;
bool wasDumpable = false;

void HoldDumpable() {
  const std::lock_guard<std::mutex> lock(dumpableLock);
  if (secretsHeld++ > 0) return;
  wasDumpable = prctl(PR_GET_DUMPABLE) == 1;
  prctl(PR_SET_DUMPABLE, 0);
}

void ReleaseDumpable() {
  const std::lock_guard<std::mutex> lock(dumpableLock);
  if (--secretsHeld > 0) return;
  if (wasDumpable) prctl(PR_SET_DUMPABLE, 1);
}

std::size_t PageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

// The bytes of one secret, in pages of their own mapped for it: locked
// (when the limit of locked memory allows), left out of core dumps and of
// a child's copy of the memory, always followed by a NUL, and overwritten
// before they are unmapped.
class Secret::Bytes {
 public:
  // Room for at least `capacity` bytes and the NUL after them.
  explicit Bytes(std::size_t capacity) {
    const std::size_t page = PageSize();
    mapped_ = (capacity + 1 + page - 1) / page * page;
    void* memory =
        mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(memory);
    // Each of these may be refused (the limit of locked memory, an older
    // kernel); the secret works without them.
    locked_ = mlock(data_, mapped_) == 0;
    madvise(data_, mapped_, MADV_DONTDUMP);
#ifdef MADV_WIPEONFORK
    madvise(data_, mapped_, MADV_WIPEONFORK);
#endif
    HoldDumpable();
  }
  ~Bytes() {
    explicit_bzero(data_, mapped_);
    if (locked_) munlock(data_, mapped_);
    munmap(data_, mapped_);
    ReleaseDumpable();
  }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  std::string_view View() const { return {data_, size_}; }
  const char* CString() const { return data_; }
  bool Full() const { return size_ + 1 == mapped_; }
  void Append(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    data_[size_] = '\0';
  }

 private:
  char* data_ = nullptr;
  std::size_t mapped_ = 0;
  std::size_t size_ = 0;
  bool locked_ = false;
};

Secret::Secret() = default;

Secret::Secret(std::string_view text) {
  if (text.empty()) return;
  bytes_ = std::make_shared<Bytes>(text.size());
  bytes_->Append(text);
}

Secret::Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) bytes_ = std::move(other.bytes_);
  return *this;
}

Secret::~Secret() = default;

Secret Secret::Share() const {
  Secret shared;
  shared.bytes_ = bytes_;
  return shared;
}

std::string_view Secret::View() const { return bytes_ ? bytes_->View() : std::string_view(); }

const char* Secret::CString() const { return bytes_ ? bytes_->CString() : ""; }

void Secret::Append(char byte) {
  if (!bytes_ || bytes_->Full() || bytes_.use_count() > 1) {
    // New pages (twice as many when full), the bytes so far moved there;
    // the old ones are overwritten as the last hold on them goes.
    const std::size_t size = View().size();
    auto larger = std::make_shared<Bytes>(bytes_ && bytes_->Full() ? 2 * (size + 1) : size + 1);
    larger->Append(View());
    bytes_ = std::move(larger);
  }
  bytes_->Append(std::string_view(&byte, 1));
}

void Secret::Wipe() { bytes_.reset(); }

}  // namespace rowdesk
