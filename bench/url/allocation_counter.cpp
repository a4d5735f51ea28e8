/*
 * Replaces the global operator new and delete, so that a plain or array allocation adds one to a
 * shared count before malloc supplies its block. The count never goes down when memory is freed: a
 * caller reads it before and after some work and takes the difference.
 */
#include "allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocation_count{0};

void* counted_allocation(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* block = std::malloc(size == 0 ? 1 : size);  // NOLINT(cppcoreguidelines-no-malloc)
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

namespace url_bench {

std::size_t allocations_so_far() {
  return allocation_count.load(std::memory_order_relaxed);
}

}  // namespace url_bench

void* operator new(std::size_t size) {
  return counted_allocation(size);
}
void* operator new[](std::size_t size) {
  return counted_allocation(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}  // NOLINT(cppcoreguidelines-no-malloc)
void operator delete[](void* block) noexcept {
  std::free(block);
}  // NOLINT(cppcoreguidelines-no-malloc)
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}  // NOLINT
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}  // NOLINT
