// Shared folders and loading of the support libraries.
//
// The support libraries (the signal-processing library, the font cache library) are
// installed once, in shared folders that the host's installer records under
// "Software\Corvane\Shared\Paths" (current user first, then the machine). The three
// folders are read once, on the first request, and end in a backslash when not
// empty:
//  - SharedDllFolder: the "Shared DLLs" value, or EngineFolder when that is missing;
//  - EngineFolder: the folder of the engine library, from the "Mornwave engine" value;
//  - HostFolder: the folder of the process's executable.
// ResolveLibrary looks for a library in those folders in that order; LoadSharedLibrary
// loads it with the library search folder pointed at it, so that what it loads in
// turn is found beside it. Windows only.
#pragma once

#include <windows.h>

#include "vcl/System.h"

namespace vantor {

using vcl::String;

// The engine library "MWEngine.dll" in the folder of the "Mornwave engine" value;
// empty when the value is missing. The engine itself is never loaded.
String EngineLibraryPath();
String EngineFolder();
String SharedDllFolder();
String HostFolder();

// Computes the folders when SharedDllFolder is still empty.
void InitSharedPaths();
// Forgets them (unit finalization; tests that change the registry).
void ClearSharedPaths();

// The first existing file among SharedDllFolder, EngineFolder and HostFolder + Name
// (".dll" appended when Name has no extension; with NameOnly any folder part of Name
// is dropped), else the bare Name for the system's own search.
String ResolveLibrary(const String& Name, bool NameOnly);

// Loads a support library as ResolveLibrary finds it, with the system's error dialog
// for missing files suppressed. Returns the handle or nullptr.
HMODULE LoadSharedLibrary(const String& Name, bool NameOnly);

// The registry key of the shared paths (under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE).
extern const wchar_t* const SharedPathsKey;

}  // namespace vantor
