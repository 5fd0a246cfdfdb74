// LargeBlockAllocator: an allocator for the big arrays of value columns. A
// block of several megabytes is aligned to 2 MB and offered to the system
// for huge pages, so that filling a million-row column touches a few dozen
// pages instead of thousands (each first touch of a page costs a fault).
// Smaller blocks come from the ordinary allocator.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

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

}  // namespace rowdesk
