// TDataModule: a root component without a window that holds non-visual components
// (menus, timers) read from its form file. Like a form it reads its form files in
// AfterConstruction, then runs OnCreate; OnDestroy runs first when it is freed. It
// enters the screen's data-module list and the global roots, so that forms can refer
// to its components ("Module.Menu").
#pragma once

#include "vcl/Component.h"

namespace vcl {

class TDataModule : public TComponent {
  VCL_DECLARE_CLASS(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool OldCreateOrder = false;
  TNotifyEvent OnCreate, OnDestroy;

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void FormFileRead() {}

 private:
  bool created_ = false;
};

}  // namespace vcl
