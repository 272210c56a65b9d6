// The quick lists: growth steps, ordered and unordered removal, and the block reuse
// of TBufList.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/QuickLists.h"

using namespace vantor;

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

std::vector<void*> Contents(const TCustomQuickList& l) {
  return std::vector<void*>(l.Items, l.Items + l.Count);
}

TEST(QuickList, GrowsBySixteenUpToSixtyFourThenByAQuarter) {
  TQuickList l;
  const int steps[][2] = {{0, 16}, {16, 32}, {48, 64}, {64, 80}, {80, 100}, {100, 125}};
  for (const auto& s : steps) {
    l.SetCapacity(s[0]);
    l.Grow();
    EXPECT_EQ(l.Capacity, s[1]) << "from " << s[0];
  }
}

TEST(QuickList, AddIndexOfAndSetCount) {
  TQuickList l;
  for (intptr_t i = 1; i <= 100; ++i) l.Add(P(i));
  EXPECT_EQ(l.Count, 100);
  EXPECT_EQ(l.Capacity, 100);  // 16, 32, 48, 64, 80, 100
  EXPECT_EQ(l.IndexOf(P(1)), 0);
  EXPECT_EQ(l.IndexOf(P(100)), 99);
  EXPECT_EQ(l.IndexOf(P(101)), -1);
  EXPECT_EQ(l.IndexOf(nullptr), -1);
  l.SetCount(150);
  EXPECT_EQ(l.Capacity, 150);
  EXPECT_EQ(l.Items[120], nullptr);  // new slots are empty
  l.SetCount(2);
  EXPECT_EQ(Contents(l), (std::vector<void*>{P(1), P(2)}));
  l.SetCapacity(1);  // shrinking below the count cuts the items
  EXPECT_EQ(l.Count, 1);
}

struct TDeleteCase {
  bool KeepOrder;
  int Index;
  std::vector<intptr_t> Want;
};

TEST(QuickList, DeleteKeepsOrMovesTheLastItem) {
  const TDeleteCase cases[] = {
      {false, 0, {3, 2}},  // the last item moves into the hole: A, B, C -> C, B
      {true, 0, {2, 3}},
      {false, 1, {1, 3}},
      {true, 1, {1, 3}},
      {false, 2, {1, 2}},  // the last one: only the count changes
      {true, 2, {1, 2}},
  };
  for (const TDeleteCase& c : cases) {
    TQuickList l(c.KeepOrder);
    for (intptr_t i = 1; i <= 3; ++i) l.Add(P(i));
    void** items = l.Items;
    l.Delete(c.Index);
    std::vector<void*> want;
    for (intptr_t v : c.Want) want.push_back(P(v));
    EXPECT_EQ(Contents(l), want) << "keep order " << c.KeepOrder << " index " << c.Index;
    EXPECT_EQ(l.Items, items);
    if (c.Index == 2) {
      EXPECT_EQ(l.Items[2], P(3));  // untouched slot
    }
  }
}

TEST(BufList, ReusesItsBlocksInsteadOfAllocating) {
  TBufList l(24);
  void* a = l.Add();
  void* b = l.Add();
  void* c = l.Add();
  EXPECT_EQ(l.Count, 3);
  EXPECT_EQ(l.Capacity, 16);
  l.Delete(2);
  l.Delete(1);
  l.Delete(0);
  EXPECT_EQ(l.Count, 0);
  std::set<void*> again = {l.Add(), l.Add(), l.Add()};
  EXPECT_EQ(again, (std::set<void*>{a, b, c}));
  // Blocks are writable over their whole size (the sanitizers check it).
  for (int i = 0; i < l.Count; ++i) std::memset(l.Items[i], 0x5A, 24);
}

TEST(BufList, DeleteParksTheBlockBehindTheItems) {
  for (bool keep : {false, true}) {
    TBufList l(8, keep);
    void* a = l.Add();
    void* b = l.Add();
    void* c = l.Add();
    l.Delete(0);
    EXPECT_EQ(l.Count, 2);
    if (keep)
      EXPECT_EQ(Contents(l), (std::vector<void*>{b, c}));
    else
      EXPECT_EQ(Contents(l), (std::vector<void*>{c, b}));
    EXPECT_EQ(l.Items[2], a);  // the removed block waits as the next spare
    EXPECT_EQ(l.Add(), a);
  }
}

TEST(BufList, InsertTakesTheSpareAndShiftsTheRest) {
  TBufList l(16, true);
  void* a = l.Add();
  void* b = l.Add();
  l.Delete(1);  // b is now the spare
  void* x = l.Insert(0);
  EXPECT_EQ(x, b);
  EXPECT_EQ(Contents(l), (std::vector<void*>{b, a}));
  void* y = l.Insert(1);  // no spare: a new block
  EXPECT_NE(y, a);
  EXPECT_NE(y, b);
  EXPECT_EQ(Contents(l), (std::vector<void*>{b, y, a}));
  void* z = l.Insert(3);  // at the end: the same as Add
  EXPECT_EQ(l.Items[3], z);
  // Insert into a full list grows it first.
  TBufList full(4);
  for (int i = 0; i < 16; ++i) full.Add();
  void* first = full.Items[0];
  full.Insert(0);
  EXPECT_EQ(full.Count, 17);
  EXPECT_EQ(full.Capacity, 32);
  EXPECT_EQ(full.Items[1], first);
}

TEST(BufList, SetCountFillsEmptySlotsAndSetCapacityFreesSpares) {
  TBufList l(32);
  l.SetCount(5);
  for (int i = 0; i < 5; ++i) ASSERT_NE(l.Items[i], nullptr);
  void* fourth = l.Items[3];
  l.SetCount(2);  // blocks 2..4 stay as spares
  EXPECT_EQ(l.Items[3], fourth);
  l.SetCount(4);
  EXPECT_EQ(l.Items[3], fourth);
  l.SetCapacity(3);  // frees the blocks of slots 3 and above
  EXPECT_EQ(l.Capacity, 3);
  EXPECT_EQ(l.Count, 3);
  l.SetCapacity(20);
  for (int i = 3; i < 20; ++i) EXPECT_EQ(l.Items[i], nullptr);
}

TEST(BufList, DeletingThroughTheBaseClassKeepsTheBlock) {
  TBufList l(8);
  void* a = l.Add();
  l.Add();
  TCustomQuickList& base = l;
  base.Delete(0);
  EXPECT_EQ(l.Items[1], a);  // parked, not lost
}

}  // namespace
