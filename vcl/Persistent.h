// TPersistent: objects that can be assigned to one another and streamed.
//
// Assign(Source) copies Source into this object; a class that knows how to copy from
// another class overrides Assign, a class that knows how to copy itself into another
// overrides AssignTo. When neither side knows, EConvertError "Cannot assign a X to a Y".
// DefineProperties adds data of its own to form files beyond the published
// properties (binary data such as a bitmap's pixels, vcl/Filer.h).
#pragma once

#include "vcl/ClassInfo.h"

namespace vcl {

class TFiler;

class TPersistent : public TObject {
  VCL_DECLARE_CLASS(TPersistent, TObject)
 public:
  TPersistent() = default;

  virtual void Assign(TPersistent* Source);
  virtual void AssignTo(TPersistent* Dest);
  virtual void DefineProperties(TFiler& Filer);
  // The object that owns this one (its container), for names in messages.
  virtual TPersistent* GetOwner() const { return nullptr; }
  virtual String GetNamePath() const;

 protected:
  [[noreturn]] void AssignError(TPersistent* Source);
};

}  // namespace vcl
