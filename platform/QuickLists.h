// Light pointer lists for code that adds and removes items on every paint: no
// notifications, no range checks.
//
// TCustomQuickList holds Items[0 .. Count - 1] in an array of Capacity pointers.
// Removal either keeps the order (one block move) or moves the last item into the
// hole (constant time). TQuickList is a plain pointer list. TBufList owns fixed-size
// memory blocks: the slots from Count to Capacity - 1 keep spare blocks (or nullptr),
// so once a list has reached its working size, Add, Insert and Delete allocate and
// free nothing; blocks are freed only when the capacity shrinks or the list dies.
// Platform-independent.
#pragma once

#include <cstddef>

namespace vantor {

class TCustomQuickList {
 public:
  explicit TCustomQuickList(bool KeepOrder);
  virtual ~TCustomQuickList();
  TCustomQuickList(const TCustomQuickList&) = delete;
  TCustomQuickList& operator=(const TCustomQuickList&) = delete;

  virtual void SetCapacity(int NewCapacity) = 0;
  virtual void SetCount(int NewCount) = 0;

  // Capacity + 16 up to a capacity of 64, else Capacity + Capacity / 4.
  void Grow();
  // First index of Item, or -1.
  int IndexOf(const void* Item) const;
  // Removes the item at Index (unchecked).
  virtual void Delete(int Index);

  void** Items = nullptr;
  int Count = 0;
  int Capacity = 0;
  bool KeepOrder;

 protected:
  void Reallocate(int NewCapacity);  // the pointer array only; new slots are nullptr
};

class TQuickList : public TCustomQuickList {
 public:
  explicit TQuickList(bool KeepOrder = false) : TCustomQuickList(KeepOrder) {}
  ~TQuickList() override;

  void SetCapacity(int NewCapacity) override;
  void SetCount(int NewCount) override;

  // The usual way to add: grow when full, store, count.
  void Add(void* Item) {
    if (Count == Capacity) Grow();
    Items[Count++] = Item;
  }
};

class TBufList : public TCustomQuickList {
 public:
  TBufList(int ItemSize, bool KeepOrder = false);
  ~TBufList() override;

  void SetCapacity(int NewCapacity) override;
  void SetCount(int NewCount) override;

  // A block at the end (a spare one when there is one); its contents are not cleared.
  void* Add();
  // A block at Index; the items from Index on move up by one place.
  void* Insert(int Index);
  // Removes the block at Index and keeps it as a spare; nothing is freed.
  void Delete(int Index) override;

  const int ItemSize;

 private:
  void* NewBlock() const;
};

}  // namespace vantor
