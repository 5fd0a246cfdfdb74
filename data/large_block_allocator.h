// LargeBlockAllocator: an allocator for the big arrays of value columns. A
// block of several megabytes is aligned to 2 MB and offered to the system
// for huge pages, so that filling a million-row column touches a few dozen
// pages instead of thousands (each first touch of a page costs a fault).
// Smaller blocks come from the ordinary allocator.
//
// GrowingArray: an array of plain values that grows where it stands, for
// the columns of tables of any size (below).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace rowdesk {

template <class T>
class LargeBlockAllocator {
 public:
  using value_type = T;

  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Blocks from this size on are aligned and advised; below it a huge page
  // would mostly be wasted.
  static constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

  LargeBlockAllocator() noexcept = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  // Every large block is a whole number of huge pages; allocate and
  // deallocate agree on which way a block went by its size alone.
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBlock) return std::allocator<T>().allocate(n);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block == nullptr) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // only advice: failing is harmless
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t n) noexcept {
    if (n * sizeof(T) < kLargeBlock) {
      std::allocator<T>().deallocate(block, n);
    } else {
      std::free(block);
    }
  }

  template <class U>
  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator<U>&) noexcept {
    return true;
  }
};

// An array of plain values (trivially copyable) that grows without ever
// moving what it holds. On first use it reserves address space for its
// largest size at once (no memory: the system only notes the range), and
// makes memory of that range usable as the array grows, in steps; a page
// costs memory only once written. So appending element N costs the same
// whatever N is, never a copy of the N before it.
//
// Invariants: elements never move except by Insert and Erase; a pointer to
// element i (and data()) stays good until the array is cleared or
// destroyed. Every element at or past size() that memory was made usable
// for reads as zero, so GrowZeroed costs no writes. Because elements stay
// where they are, one thread may read elements [0, n) while another
// appends after them, given that the reader learnt of n through its own
// synchronisation (the owner's published count, released after the
// elements were written). Insert, Erase, Set-like writes of existing
// elements and Clear need the array to themselves.
template <class T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>, "GrowingArray holds plain values");

 public:
  // Room for `maxSize` elements at most; nothing is reserved before the
  // array first grows.
  explicit GrowingArray(std::size_t maxSize) : maxSize_(maxSize) {}
  ~GrowingArray() { Release(); }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  // Moving hands the memory over, elements staying where they are.
  GrowingArray(GrowingArray&& other) noexcept { Swap(other); }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      Release();
      Swap(other);
    }
    return *this;
  }
  void Swap(GrowingArray& other) noexcept {
    std::swap(maxSize_, other.maxSize_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(usable_, other.usable_);
    std::swap(reservedBytes_, other.reservedBytes_);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t max_size() const { return maxSize_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == usable_) MakeUsable(size_ + 1);
    data_[size_] = value;
    ++size_;
  }
  // Appends `count` elements from `values`.
  void Append(const T* values, std::size_t count) {
    if (count == 0) return;
    if (usable_ - size_ < count) MakeUsable(size_ + count);
    std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
    size_ += count;
  }
  // Grows to `size` elements, the new ones zero, without writing them.
  void GrowZeroed(std::size_t size) {
    if (size <= size_) return;
    if (size > usable_) MakeUsable(size);
    size_ = size;
  }
  // Makes memory usable for `size` elements, so that appends up to there
  // make no system call.
  void Reserve(std::size_t size) {
    if (size > usable_) MakeUsable(size);
  }
  // Inserts `value` at `position` (0..size()); the elements from there on
  // move up one.
  void Insert(std::size_t position, const T& value) {
    push_back(value);
    std::memmove(static_cast<void*>(data_ + position + 1), data_ + position,
                 (size_ - 1 - position) * sizeof(T));
    data_[position] = value;
  }
  // Erases the element at `position`; those after it move down one.
  void Erase(std::size_t position) {
    std::memmove(static_cast<void*>(data_ + position), data_ + position + 1,
                 (size_ - 1 - position) * sizeof(T));
    --size_;
    std::memset(static_cast<void*>(data_ + size_), 0, sizeof(T));
  }
  // Drops the elements from `size` on.
  void Shrink(std::size_t size) {
    if (size >= size_) return;
    std::memset(static_cast<void*>(data_ + size), 0, (size_ - size) * sizeof(T));
    size_ = size;
  }
  // Makes the array `size` zeros, in the memory it has: what it held is
  // zeroed where it stands instead of going back to the system and being
  // faulted in again (for an array filled anew over and over).
  void AssignZeroed(std::size_t size) {
    if (size_ > 0) std::memset(static_cast<void*>(data_), 0, size_ * sizeof(T));
    size_ = 0;
    GrowZeroed(size);
  }
  // Empties the array. A little memory is kept (zeroed) for the next use;
  // more goes back to the system, the address range staying reserved.
  void clear() {
    const std::size_t bytes = usable_ * sizeof(T);
    if (bytes <= kKeptBytes) {
      if (size_ > 0) std::memset(static_cast<void*>(data_), 0, size_ * sizeof(T));
    } else {
      // Fresh, unusable and unbacked again: reads as zero once made usable.
      void* again = ::mmap(data_, bytes, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
      if (again == MAP_FAILED) throw std::bad_alloc();
      usable_ = 0;
    }
    size_ = 0;
  }
  // The bytes of memory the elements occupy (whole pages).
  std::size_t MemoryBytes() const {
    const std::size_t page = PageSize();
    return (size_ * sizeof(T) + page - 1) / page * page;
  }

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kKeptBytes = std::size_t{64} << 10;

  static std::size_t PageSize() {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
  }

  // Makes memory usable for at least `size` elements: reserves the range
  // on first use, then opens it in steps that grow with the array (an
  // eighth of what is usable, at least a page), so that a large array
  // needs few system calls. Throws std::length_error past max_size() and
  // std::bad_alloc when the system refuses.
  void MakeUsable(std::size_t size) {
    if (size > maxSize_) throw std::length_error("More values than a column can hold");
    if (data_ == nullptr) ReserveRange();
    const std::size_t page = PageSize();
    const std::size_t have = usable_ * sizeof(T);
    std::size_t want = std::max(size * sizeof(T), have + std::max(have / 8, page));
    want = std::min((want + page - 1) / page * page, reservedBytes_);
    // Only the new range: the pages already in use are left alone, for
    // readers on other threads.
    char* start = reinterpret_cast<char*>(data_);
    if (::mprotect(start + have, want - have, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
    if (want >= kHugePage && have < kHugePage) {
      ::madvise(data_, reservedBytes_, MADV_HUGEPAGE);  // only advice
    }
    usable_ = std::min(want / sizeof(T), maxSize_);
  }

  void ReserveRange() {
    const std::size_t page = PageSize();
    const std::size_t bytes = (maxSize_ * sizeof(T) + page - 1) / page * page;
    // Aligned to a huge page when large, so that the system can back it
    // with huge pages from the start.
    const std::size_t slack = bytes >= kHugePage ? kHugePage : 0;
    void* range = ::mmap(nullptr, bytes + slack, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(range);
    auto* aligned = start;
    if (slack != 0) {
      const auto address = reinterpret_cast<std::uintptr_t>(start);
      aligned = start + ((kHugePage - address % kHugePage) % kHugePage);
      if (aligned != start) ::munmap(start, static_cast<std::size_t>(aligned - start));
      const std::size_t tail = static_cast<std::size_t>(start + bytes + slack - (aligned + bytes));
      if (tail != 0) ::munmap(aligned + bytes, tail);
    }
    data_ = reinterpret_cast<T*>(aligned);
    reservedBytes_ = bytes;
  }

  void Release() noexcept {
    if (data_ != nullptr) ::munmap(data_, reservedBytes_);
    data_ = nullptr;
    usable_ = size_ = reservedBytes_ = 0;
  }

  std::size_t maxSize_ = 0;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t usable_ = 0;  // elements that memory was made usable for
  std::size_t reservedBytes_ = 0;
};

}  // namespace rowdesk
