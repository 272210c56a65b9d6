/*
 * Keeps items and their collection linked in both directions. An item joins and leaves through
 * SetCollection, which hands over to InsertItem and RemoveItem, so construction, destruction and
 * moves share one path. Update is held back while updateCount_ is above zero, whereas Notify goes
 * out regardless.
 */
#include "vcl/Collection.h"

#include <algorithm>

#include "vcl/Consts.h"
#include "vcl/Filer.h"
#include "vcl/SysUtils.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TCollectionItem)
VCL_NO_PROPERTIES(TCollectionItem)
VCL_DEFINE_ABSTRACT_CLASS(TCollection)
VCL_NO_PROPERTIES(TCollection)

// ---- TCollectionItem -------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* c) {
  if (c == collection_) return;
  // Leaving comes first because RemoveItem clears collection_, which InsertItem then sets again
  // along with an id from the new collection's counter.
  if (collection_) collection_->RemoveItem(this);
  if (c) c->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& l = collection_->items_;
  return static_cast<int>(std::find(l.begin(), l.end(), this) - l.begin());
}

void TCollectionItem::SetIndex(int index) {
  int cur = Index();
  if (cur < 0 || index == cur) return;
  auto& l = collection_->items_;
  // The index is the final position, counted after the item is taken out: in A B C D, moving A to
  // 2 gives B C A D. Clamping to size - 1 keeps the insert valid on the shortened list.
  index = std::clamp(index, 0, static_cast<int>(l.size()) - 1);
  l.erase(l.begin() + cur);
  l.insert(l.begin() + index, this);
  Changed(true);
}

String TCollectionItem::DisplayName() const { return FromAscii(ClassName()); }

String TCollectionItem::GetNamePath() const {
  if (!collection_) return FromAscii(ClassName());
  return collection_->GetNamePath() + L"[" + IntToStr(Index()) + L"]";
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

void TCollectionItem::Changed(bool AllItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

// ---- TCollection -----------------------------------------------------------------------

TCollection::TCollection(TCollectionItemFactory Factory) : factory_(Factory) {}

TCollection::~TCollection() {
  updateCount_ = 1;  // no Update calls while the items go
  // Clear raises the count from 1 to 2 and lowers it to 1 again, so it never reaches zero and
  // stays silent.
  Clear();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(msg::ListIndexError, index));
  return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  // The factory's constructor call appends the item through InsertItem; Changed follows once the
  // item is fully built.
  TCollectionItem* item = factory_(this);
  Changed();
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  // Sent while the item is still whole. The cnExtracting that follows comes from its base
  // destructor, when the derived part is gone.
  Notify(item, cnDeleting);
  TObject::Free(item);
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  // The loop ends because freeing an item erases it from items_ through its destructor.
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    Notify(item, cnDeleting);
    TObject::Free(item);
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* i : items_)
    if (i->id_ == id) return i;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  // Only the last of nested calls announces: from 2 to 1 is silent, from 1 to 0 calls Changed. A
  // call without a matching BeginUpdate does nothing.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  // Ids are not reused: after ids 0, 1 and 2, deleting 1 and adding an item gives 3.
  item->id_ = nextId_++;
  // For a new item this runs inside the base constructor, so an override of Notify cannot use the
  // derived part yet.
  Notify(item, cnAdded);
}

void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->collection_ = nullptr;
  Changed();
}

void TCollection::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCollection*>(Source);
  if (!src) return TPersistent::Assign(Source);
  BeginUpdate();
  Clear();
  for (TCollectionItem* i : src->items_) Add()->Assign(i);
  EndUpdate();
}

String TCollection::GetNamePath() const {
  if (owner_) return owner_->GetNamePath() + L".Items";
  return FromAscii(ClassName());
}

void TCollection::DefineProperties(TFiler& Filer) {
  Filer.DefineProperty("Items", MakeEvent<&TCollection::ReadItems>(this), MakeEvent<&TCollection::WriteItems>(this),
                       Count() > 0);
}

void TCollection::ReadItems(TReader& reader) { reader.ReadCollection(*this); }

void TCollection::WriteItems(TWriter& writer) { writer.WriteCollection(*this); }

}  // namespace vcl
