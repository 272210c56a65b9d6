// String lists and collections.
#include <gtest/gtest.h>

#include "vcl/Collection.h"
#include "vcl/StringList.h"
#include "vcl/SysUtils.h"

namespace {

using namespace vcl;

// Covers the two kinds of list: string lists with their sorting, name=value lines, owned objects
// and change events, and collections whose items know their place. In both, a change to one entry
// can shift the others, so the tests look at neighbours and counts after each step. TColumn is the
// smallest useful collection item, with one value to follow through a copy.
TEST(StringList, SortedListsFindInsertAndHandleDuplicates) {
  struct Case {
    TDuplicates dup;
    int countAfter;
    bool throws;
  } cases[] = {{dupIgnore, 3, false}, {dupAccept, 4, false}, {dupError, 3, true}};
  for (const auto& c : cases) {
    TStringList l;
    l.SetSorted(true);
    l.Duplicates = c.dup;
    l.Add(L"pear");
    l.Add(L"Apple");
    l.Add(L"fig");
    if (c.throws)
      EXPECT_THROW(l.Add(L"APPLE"), EStringListError);
    else
      l.Add(L"APPLE");
    EXPECT_EQ(l.Count(), c.countAfter);
    // With duplicates accepted, Apple and APPLE compare equal and either may come first, so only
    // the initial letter is checked.
    EXPECT_EQ(l[0].substr(0, 1) == L"A" || l[0].substr(0, 1) == L"a", true);
    EXPECT_EQ(l[l.Count() - 1], L"pear");
    int at;
    EXPECT_TRUE(l.Find(L"FIG", at));
    // A failed search still sets the position where the text would be inserted: 2 in a list of
    // three, 3 when the duplicate was accepted.
    EXPECT_FALSE(l.Find(L"grape", at));
    EXPECT_EQ(l[at], L"pear") << "grape would go before pear";
    // A sorted list chooses positions itself, and inserting at a given index could break the order
    // that Find relies on.
    EXPECT_THROW(l.Insert(0, L"x"), EStringListError);
  }
}

TEST(StringList, TextNamesValuesAndOwnedObjects) {
  TStringList l;
  // Mixes all three line endings, and each of them ends a line.
  l.SetText(L"a=1\r\nb=2\nc\rd=");
  ASSERT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Values(L"B"), L"2");
  EXPECT_EQ(l.Name(2), L"");
  EXPECT_EQ(l.IndexOfName(L"d"), 3);
  l.SetValue(L"a", L"9");
  // Setting an empty value removes the whole line, whereas d= stays, since it came in as text.
  l.SetValue(L"b", L"");
  EXPECT_EQ(l.Text(), L"a=9\r\nc\r\nd=\r\n");
  EXPECT_EQ(l.CommaText(), L"a=9,c,d=");
  EXPECT_THROW(l.Get(3), EStringListError);

  struct TCounted : TObject {
    int* n;
    explicit TCounted(int* p) : n(p) {}
    ~TCounted() override { ++*n; }
  };
  int freed = 0;
  {
    // The flag makes the list own its objects: Delete frees one at once, the list's destructor the
    // other.
    TStringList owning(true);
    owning.AddObject(L"x", new TCounted(&freed));
    owning.AddObject(L"y", new TCounted(&freed));
    owning.Delete(0);
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 2);
}

TEST(StringList, ChangeEventsAreHeldBackDuringUpdates) {
  struct TCounter : TObject {
    int changes = 0;
    void Changed(TObject*) { ++changes; }
  } counter;
  TStringList l;
  l.OnChange = MakeEvent<&TCounter::Changed>(&counter);
  l.Add(L"one");
  EXPECT_EQ(counter.changes, 1);
  // Both additions fall inside the update, so EndUpdate announces them with a single event.
  l.BeginUpdate();
  l.Add(L"two");
  l.Add(L"three");
  EXPECT_EQ(counter.changes, 1);
  l.EndUpdate();
  EXPECT_EQ(counter.changes, 2);
}

class TColumn : public TCollectionItem {
  VCL_DECLARE_CLASS(TColumn, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  int Width = 10;
  void Assign(TPersistent* s) override {
    // An item of another class is ignored without an error.
    if (auto* c = dynamic_cast<TColumn*>(s)) Width = c->Width;
  }
};
VCL_DEFINE_ABSTRACT_CLASS(TColumn)
void TColumn::DeclareProperties(TClassDecl<TColumn>& d) { d.Int<&TColumn::Width, &TColumn::Width>("Width"); }

TEST(Collection, ItemsKnowTheirIndexAndLeaveWhenFreed) {
  TCollection c(&NewCollectionItem<TColumn>);
  auto* a = static_cast<TColumn*>(c.Add());
  auto* b = static_cast<TColumn*>(c.Add());
  auto* d = static_cast<TColumn*>(c.Insert(0));
  EXPECT_EQ(d->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(c.FindItemID(b->ID()), b);
  b->Width = 33;
  // Freeing an item directly also takes it out of the collection, and b moves from index 2 to 1.
  TObject::Free(a);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(b->Index(), 1);
  // Puts b before d, so the copied width of 33 must turn up at index 0 of the copy.
  b->SetIndex(0);
  EXPECT_EQ(c.Items(0), b);
  TCollection copy(&NewCollectionItem<TColumn>);
  copy.Assign(&c);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TColumn*>(copy.Items(0))->Width, 33);
  EXPECT_THROW(copy.Items(2), EListError);
  // Moving an item to another collection.
  d->SetCollection(&copy);
  // The item has left one collection for the other, so exactly one of them will free it.
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(copy.Count(), 3);
}

}  // namespace
