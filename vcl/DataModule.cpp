/*
 * Keeps a windowless root component listed with the screen and the global roots from constructor
 * to destructor, and uses created_ to pair its create and destroy events.
 */
#include "vcl/DataModule.h"

#include "vcl/FormResources.h"
#include "vcl/Screen.h"

namespace vcl {

VCL_DEFINE_CLASS(TDataModule)
void TDataModule::DeclareProperties(TClassDecl<TDataModule>& d) {
  d.Bool<&TDataModule::OldCreateOrder, &TDataModule::OldCreateOrder>("OldCreateOrder").Default(false);
  d.Event<&TDataModule::OnCreate>("OnCreate");
  d.Event<&TDataModule::OnDestroy>("OnDestroy");
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  Screen()->AddDataModule(this);
  AddGlobalRoot(this);
}

TDataModule::~TDataModule() {
  Destroying();
  // The screen may not exist at this point; a null result skips the removal.
  if (TScreen* s = ScreenIfCreated()) s->RemoveDataModule(this);
  RemoveGlobalRoot(this);
}

// Runs after the constructors because FormFileRead and DoCreate are virtual: called from the base
// constructor they would not reach a descendant's override.
void TDataModule::AfterConstruction() {
  InitInheritedComponent(this, TDataModule::StaticClass());
  FormFileRead();
  // Set only once reading has succeeded; if reading throws, BeforeDestruction skips OnDestroy.
  created_ = true;
  DoCreate();
}

void TDataModule::BeforeDestruction() {
  if (created_) {
    // Cleared before the handler runs, so a repeated or nested call cannot fire OnDestroy twice.
    created_ = false;
    DoDestroy();
  }
  TComponent::BeforeDestruction();
}

void TDataModule::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TDataModule::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

}  // namespace vcl
