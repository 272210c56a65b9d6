// Collections: TCollection owns an ordered list of TCollectionItem objects of one
// item class. Items know their collection and index and leave it when freed; freeing
// the collection frees its items, the last first. Changes are announced through the
// virtual Update(Item) (Item nil: the whole collection), held back between
// BeginUpdate and EndUpdate. In form files the items are written as the collection's
// defined property "Items".
#pragma once

#include <vector>

#include "vcl/Persistent.h"

namespace vcl {

class TCollection;
class TReader;
class TWriter;

class TCollectionItem : public TPersistent {
  VCL_DECLARE_CLASS(TCollectionItem, TPersistent)
 public:
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  void SetCollection(TCollection* c);
  int Index() const;
  void SetIndex(int index);
  int ID() const { return id_; }
  virtual String DisplayName() const;
  String GetNamePath() const override;
  TPersistent* GetOwner() const override;

 protected:
  // Tells the collection that this item changed (AllItems: the whole collection).
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

using TCollectionItemFactory = TCollectionItem* (*)(TCollection*);
template <class T>
TCollectionItem* NewCollectionItem(TCollection* c) {
  return new T(c);
}

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
  VCL_DECLARE_CLASS(TCollection, TPersistent)
 public:
  explicit TCollection(TCollectionItemFactory Factory = &NewCollectionItem<TCollectionItem>);
  ~TCollection() override;

  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* Items(int index) const;  // raises EListError out of range
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  TCollectionItem* FindItemID(int id) const;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;
  TPersistent* GetOwner() const override { return owner_; }
  void SetOwner(TPersistent* owner) { owner_ = owner; }
  String GetNamePath() const override;

 protected:
  virtual void Update(TCollectionItem* Item) {}
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void ReadItems(TReader& reader);
  void WriteItems(TWriter& writer);

  TCollectionItemFactory factory_;
  TPersistent* owner_ = nullptr;
  std::vector<TCollectionItem*> items_;
  int nextId_ = 0;
  int updateCount_ = 0;
};

}  // namespace vcl
