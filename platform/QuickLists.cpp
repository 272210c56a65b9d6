/*
 * Manages growable arrays of pointers, either bare or pointing to equal-sized memory blocks that
 * the list itself owns and recycles. A common base resizes the pointer array and removes items,
 * while the derived lists decide what happens to the slots when capacity or count changes. The
 * block list depends on one invariant: each slot below Count holds a block, and no block sits in
 * two slots.
 */
#include "platform/QuickLists.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vantor {

// ---- TCustomQuickList -------------------------------------------------------------

TCustomQuickList::TCustomQuickList(bool KeepOrder) : KeepOrder(KeepOrder) {}

// The derived destructors empty the list (their SetCount and SetCapacity are no
// longer reachable here); this frees what is left of the array.
TCustomQuickList::~TCustomQuickList() { std::free(Items); }

// A failed realloc throws before Items or Capacity change, so the array stays usable. Shrinking
// below Count cuts Count down to the new capacity.
void TCustomQuickList::Reallocate(int NewCapacity) {
  if (NewCapacity < 0) NewCapacity = 0;
  if (NewCapacity == Capacity) return;
  if (NewCapacity == 0) {
    std::free(Items);
    Items = nullptr;
  } else {
    void* p = std::realloc(Items, static_cast<size_t>(NewCapacity) * sizeof(void*));
    if (!p) throw std::bad_alloc();
    Items = static_cast<void**>(p);
    for (int i = Capacity; i < NewCapacity; ++i) Items[i] = nullptr;
  }
  Capacity = NewCapacity;
  if (Count > Capacity) Count = Capacity;
}

// Starting empty, the capacity runs 16, 32, 48, 64, 80, 100, 125.
void TCustomQuickList::Grow() { SetCapacity(Capacity <= 64 ? Capacity + 16 : Capacity + Capacity / 4); }

int TCustomQuickList::IndexOf(const void* Item) const {
  for (int i = 0; i < Count; ++i)
    if (Items[i] == Item) return i;
  return -1;
}

void TCustomQuickList::Delete(int Index) {
  --Count;
  if (Index == Count) return;
  if (KeepOrder)
    std::memmove(Items + Index, Items + Index + 1, static_cast<size_t>(Count - Index) * sizeof(void*));
  else
    Items[Index] = Items[Count];
}

// ---- TQuickList -------------------------------------------------------------------

TQuickList::~TQuickList() {
  SetCount(0);
  SetCapacity(0);
}

void TQuickList::SetCapacity(int NewCapacity) { Reallocate(NewCapacity); }

void TQuickList::SetCount(int NewCount) {
  if (NewCount < 0) NewCount = 0;
  if (NewCount > Capacity) SetCapacity(NewCount);
  Count = NewCount;
}

// ---- TBufList ---------------------------------------------------------------------

TBufList::TBufList(int ItemSize, bool KeepOrder)
    : TCustomQuickList(KeepOrder), ItemSize(ItemSize > 0 ? ItemSize : 1) {}

TBufList::~TBufList() {
  SetCount(0);
  SetCapacity(0);
}

void* TBufList::NewBlock() const {
  void* p = std::malloc(static_cast<size_t>(ItemSize));
  if (!p) throw std::bad_alloc();
  return p;
}

void TBufList::SetCapacity(int NewCapacity) {
  if (NewCapacity < 0) NewCapacity = 0;
  // Blocks past the new end are freed first, because Reallocate drops their pointers without
  // looking at them.
  for (int i = NewCapacity; i < Capacity; ++i) {
    std::free(Items[i]);
    Items[i] = nullptr;
  }
  Reallocate(NewCapacity);
}

void TBufList::SetCount(int NewCount) {
  if (NewCount < 0) NewCount = 0;
  if (NewCount > Capacity) SetCapacity(NewCount);
  // Slots that still hold a spare are reused; lowering the count frees nothing.
  for (int i = Count; i < NewCount; ++i)
    if (!Items[i]) Items[i] = NewBlock();
  Count = NewCount;
}

void* TBufList::Add() {
  if (Count == Capacity) Grow();
  void*& slot = Items[Count];
  if (!slot) slot = NewBlock();
  ++Count;
  return slot;
}

void* TBufList::Insert(int Index) {
  if (Index >= Count) return Add();
  if (Count == Capacity) Grow();
  void* block = Items[Count];  // the spare (or nullptr) behind the last item
  // Allocating before the move means that a failure leaves the items as they were.
  if (!block) block = NewBlock();
  std::memmove(Items + Index + 1, Items + Index, static_cast<size_t>(Count - Index) * sizeof(void*));
  Items[Index] = block;
  ++Count;
  return block;
}

void TBufList::Delete(int Index) {
  --Count;
  if (Index == Count) return;
  // The removed block is parked at Items[Count] as a spare. The base version would overwrite its
  // pointer, losing this block and leaving another one in two slots.
  void* block = Items[Index];
  if (KeepOrder) {
    std::memmove(Items + Index, Items + Index + 1, static_cast<size_t>(Count - Index) * sizeof(void*));
    Items[Count] = block;
  } else {
    Items[Index] = Items[Count];
    Items[Count] = block;
  }
}

}  // namespace vantor
