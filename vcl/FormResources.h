// Form files compiled into the library: each is an RCDATA resource named like the
// class it describes, in upper case (vcl/FormFiles.cmake builds them from *.vfm
// files). A form or data module reads the files of its class and of its ancestors,
// the farthest ancestor first, right after construction.
#pragma once

#include <string_view>

#include "vcl/Component.h"

namespace vcl {

// The text of the form file of a class, or an empty view when there is none.
std::string_view FindFormResource(const char* ClassName);

// Reads the form files of Instance's class and its ancestors below StopAt into
// Instance. Answers whether any file was found. Faults raise EFilerError descendants
// whose message names the form file.
bool InitInheritedComponent(TComponent* Instance, const TClassInfo& StopAt);

}  // namespace vcl
