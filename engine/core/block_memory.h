// Memory blocks kept by size for the engine's own objects and the small
// lists inside them: a block given back serves the next request of its size
// class, so what the game makes and destroys over and over (copied
// templates, their components, an effect's animation state) stops costing
// the heap once as many have lived at once.
//
// Per thread; 16-byte size classes up to 4 KiB (larger requests go to the
// heap directly). Blocks stay on their lists until the thread ends; a block
// given back after that goes straight to the heap. A block must be given
// back on the thread that took it, with the size it was taken with.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace engine {

void* TakeBlock(std::size_t bytes);
void GiveBlock(void* p, std::size_t bytes) noexcept;
// Fills the lists in advance, as a pool is filled when it is made: each
// size class then holds at least as many free blocks as are in use, so
// everything alive now could be made once more without the heap. The
// engine calls it where a scene has just been built, so that the play that
// follows (its peaks of spawned objects included) finds the blocks it needs.
// A class is topped up once it falls short, and then by half as much again, so
// that the next scenes, a little larger or smaller, mostly find theirs there;
// never past 2 MiB of free blocks a class, so the reserve of a scene made
// of thousands of one object stays bounded.
void ReserveBlocks();
// At least `count` free blocks of the class that serves `bytes` (none for
// requests above the largest class), topped up as ReserveBlocks does.
void KeepFreeBlocks(std::size_t bytes, std::size_t count);

// For standard containers and std::allocate_shared.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(TakeBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { GiveBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const { return true; }
    static_assert(alignof(T) <= alignof(std::max_align_t));
};

template <class T>
using BlockVector = std::vector<T, BlockAllocator<T>>;
using BlockString = std::basic_string<char, std::char_traits<char>, BlockAllocator<char>>;

}  // namespace engine
