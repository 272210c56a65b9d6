// TComponent: named objects with an owner.
//
// Ownership: a component's owner frees it. Owned components are kept in creation
// order and freed in the reverse order when the owner is freed (DestroyComponents);
// a component freed earlier leaves its owner's list itself. Names are unique among
// the components of one owner (compared without case) and are identifiers or empty.
//
// Notifications: Notification(C, opInsert/opRemove) reaches the owner of C and, from
// there, every component the owner owns; a component that refers to one outside its
// owner asks for a free notification (FreeNotification) and is then told when that
// one is freed. Holders of references clear them in Notification(C, opRemove).
//
// Life cycle: Create<T>(owner) constructs and then runs AfterConstruction (forms read
// their form file there). While a form file is read, ComponentState holds csLoading
// (until Loaded) and csReading (while its own properties are read); csDestroying is
// set as soon as destruction starts, before the destructors run when freed with Free.
#pragma once

#include <vector>

#include "vcl/Persistent.h"
#include "vcl/SysUtils.h"

namespace vcl {

class TReader;

enum TComponentStateMember {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance,
};
using TComponentState = TSet<TComponentStateMember>;

enum TOperation { opInsert, opRemove };

class TComponent;
using TGetChildProc = TEvent<void(TComponent* Child)>;

class TComponent : public TPersistent {
  VCL_DECLARE_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;  // raises EListError out of range
  int ComponentIndex() const;               // position in the owner's list, -1 without owner
  void SetComponentIndex(int index);
  TComponent* FindComponent(std::wstring_view name) const;  // nullptr when none
  void InsertComponent(TComponent* c);  // takes c over from its current owner
  void RemoveComponent(TComponent* c);
  void DestroyComponents();

  const String& Name() const { return name_; }
  virtual void SetName(const String& name);
  intptr_t Tag = 0;

  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return state_.Contains(csLoading); }
  bool IsReading() const { return state_.Contains(csReading); }
  bool IsDestroying() const { return state_.Contains(csDestroying); }
  void Destroying();  // marks csDestroying and tells the owned components

  void FreeNotification(TComponent* c);
  void RemoveFreeNotification(TComponent* c);

  // Form files: the children written inside this component's object, where children
  // read inside it belong, and the component a child's parent relation goes to.
  virtual void GetChildren(TGetChildProc Proc, TComponent* Root);
  virtual TComponent* GetChildOwner() { return nullptr; }
  virtual TComponent* GetChildParent() { return this; }
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value) {}
  virtual void SetChildOrder(TComponent* Child, int Order) {}
  // Reads this component's properties and children from the reader's current object.
  virtual void ReadState(TReader& Reader);

  String GetNamePath() const override { return name_; }
  TPersistent* GetOwner() const override { return owner_; }

  // State changes made by the form-file reader and writer.
  void SetState(TComponentStateMember m, bool on) { state_.Set(m, on); }

 protected:
  virtual void Loaded();
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
  virtual void ValidateInsert(TComponent* AComponent) {}

  friend class TReader;
  friend void CallLoaded(TComponent* c);

 private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);
  void SetReference(bool enable);
  void RemoveNotification(TComponent* c);
  void NotifyAll(TComponent* c, TOperation op);

  TComponent* owner_ = nullptr;
  String name_;
  TComponentState state_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

// Runs Loaded (the form-file reader's last step for each component it made).
void CallLoaded(TComponent* c);

// Constructs a T and runs its AfterConstruction; frees it again when that throws.
template <class T, class... A>
T* Create(A&&... args) {
  T* obj = new T(std::forward<A>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    TObject::Free(obj);
    throw;
  }
  return obj;
}

// Roots that other roots' form files may refer to by name ("Module.Menu"): forms and
// data modules enter themselves here for their life.
void AddGlobalRoot(TComponent* root);
void RemoveGlobalRoot(TComponent* root);
TComponent* FindGlobalRoot(std::wstring_view name);
const std::vector<TComponent*>& GlobalRoots();

}  // namespace vcl
