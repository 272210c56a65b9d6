// The message texts of the framework's exceptions, in one place. Formatted with
// vcl::Format (%s a text, %d a number).
#pragma once

namespace vcl::msg {

// Objects and components
inline constexpr wchar_t AssignError[] = L"Cannot assign a %s to a %s";
// Raised by TComponent::ValidateRename. Names are compared without case, so "edit1" clashes with
// an existing "Edit1".
inline constexpr wchar_t DuplicateName[] = L"A component named %s already exists";
// Raised by TComponent::SetName before anything changes, so the old name stays. An empty name is
// accepted and does not lead here.
inline constexpr wchar_t InvalidName[] = L"'%s' is not a valid component name";
inline constexpr wchar_t AbstractCreate[] = L"Cannot create an instance of the abstract class %s";

// Lists
inline constexpr wchar_t ListIndexError[] = L"List index out of bounds (%d)";
inline constexpr wchar_t DuplicateString[] = L"String list does not allow duplicates";
inline constexpr wchar_t SortedListError[] = L"Operation not allowed on sorted list";

// Streams and files
inline constexpr wchar_t ReadError[] = L"Stream read error";
inline constexpr wchar_t WriteError[] = L"Stream write error";
inline constexpr wchar_t MemoryStreamError[] = L"Out of memory while expanding memory stream";
// The file name comes first, inside the quotes, and the reason second.
inline constexpr wchar_t FCreateError[] = L"Cannot create file \"%s\". %s";
inline constexpr wchar_t FOpenError[] = L"Cannot open file \"%s\". %s";
inline constexpr wchar_t ResNotFound[] = L"Resource %s not found";

// Conversions
inline constexpr wchar_t InvalidInteger[] = L"'%s' is not a valid integer value";
inline constexpr wchar_t InvalidFloat[] = L"'%s' is not a valid floating point value";

// Form files
inline constexpr wchar_t ParseError[] = L"%s on line %d";
inline constexpr wchar_t ClassNotFound[] = L"Class %s not found";
inline constexpr wchar_t UnknownProperty[] = L"Property %s does not exist";
inline constexpr wchar_t ReadOnlyProperty[] = L"Property %s is read-only";
inline constexpr wchar_t InvalidPropertyValue[] = L"Invalid value for property %s: %s";
// "Edit1", "Color" and "bad value" give "Error reading Edit1.Color: bad value"; the dot and colon
// belong to this text.
inline constexpr wchar_t PropertyError[] = L"Error reading %s.%s: %s";
inline constexpr wchar_t MethodNotFound[] = L"Method %s not found in %s";
// All three arguments are texts, so swapping them still gives a well-formed but misleading
// message; keep the order method, its holder, event.
inline constexpr wchar_t MethodMismatch[] = L"Method %s of %s does not fit event %s";
// The component sought leads, followed by the property and then the object that has it.
inline constexpr wchar_t UnresolvedReference[] = L"Component %s not found (property %s of %s)";
inline constexpr wchar_t NotAComponent[] = L"%s is not a component class";
// The actual class stands before the expected one, as in RootMismatch below.
inline constexpr wchar_t WrongClass[] = L"%s is a %s, not a %s";
inline constexpr wchar_t RootMismatch[] = L"The form file describes a %s, not a %s";
inline constexpr wchar_t BadFieldClass[] = L"Field %s of %s cannot hold a %s";
inline constexpr wchar_t BinaryNotDefined[] = L"%s does not read binary data";

// Controls, windows and graphics
inline constexpr wchar_t ParentRequired[] = L"Control '%s' has no parent window";
inline constexpr wchar_t CannotFocus[] = L"Cannot focus a disabled or invisible window";
inline constexpr wchar_t WindowClassError[] = L"Cannot register the window class %s";
inline constexpr wchar_t WindowCreateError[] = L"Cannot create the window of %s";
// TClipboard::SetAsText raises this as EOutOfMemory when GlobalAlloc returns no block.
inline constexpr wchar_t OutOfResources[] = L"Out of system resources";
// The dot is part of the text, so the extension is passed without one: "xyz" shows as (.xyz).
inline constexpr wchar_t UnknownExtension[] = L"Unknown picture file extension (.%s)";
inline constexpr wchar_t UnknownClipboardFormat[] = L"Unsupported clipboard format";
inline constexpr wchar_t InvalidBitmap[] = L"Bitmap image is not valid";
inline constexpr wchar_t DIBInvalid[] = L"DIB is invalid";            // EInvalidGraphic of the 32-bit bitmaps
inline constexpr wchar_t CannotBeMade[] = L"%s cannot be made";       // EOutOfResources, with the object's kind
// Raised by TClipboard::Open after its last try, with the open count still zero, so the caller
// owes no Close.
inline constexpr wchar_t CannotOpenClipboard[] = L"Cannot open clipboard";
// Unlike ListIndexError this has no %d, so the offending index is not reported.
inline constexpr wchar_t ScanLine[] = L"Scan line index out of range";

// Menus
inline constexpr wchar_t MenuIndexError[] = L"Menu index out of range";
// The menu texts are fixed. Adding a %s or %d to one means that each place raising it must pass it
// through Format with a value.
inline constexpr wchar_t MenuReinserted[] = L"Menu inserted twice";
inline constexpr wchar_t MenuNotFound[] = L"Sub-menu is not in menu";

}  // namespace vcl::msg
