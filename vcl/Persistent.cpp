/*
 * Copies objects by asking the source's AssignTo, whose default makes the destination raise
 * EConvertError.
 */
#include "vcl/Persistent.h"

#include "vcl/Consts.h"
#include "vcl/SysUtils.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TPersistent)
VCL_NO_PROPERTIES(TPersistent)

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::DefineProperties(TFiler&) {}

String TPersistent::GetNamePath() const { return FromAscii(ClassName()); }

void TPersistent::AssignError(TPersistent* Source) {
  // A null source appears as "nil", as when Assign(nullptr) reaches this base version.
  String from = Source ? FromAscii(Source->ClassName()) : String(L"nil");
  throw EConvertError(Format(msg::AssignError, from, FromAscii(ClassName())));
}

}  // namespace vcl
