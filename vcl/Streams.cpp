/*
 * Moves bytes to and from memory blocks and files through one interface. Descendants supply Read,
 * Write and Seek, and TStream builds sizes, exact transfers and copying from them. Memory streams
 * share a pointer, a size and a position; TMemoryStream adds capacity_, which is above 0 only when
 * the block is its own to resize and free. File streams have one implementation on Windows handles
 * and one on FILE*. A failed open throws, while a failed read or write shows as a short count.
 */
#include "vcl/Streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vcl/Consts.h"
#include "vcl/SysUtils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vcl {

// ---- TStream --------------------------------------------------------------------------

int64_t TStream::Size() {
  // Measuring moves the position to the end, so it is saved first and put back afterwards.
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  // The whole amount must arrive in one Read; a short count is an error and is not retried. A
  // Count of 0 or less does nothing.
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError(msg::ReadError);
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError(msg::WriteError);
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // An empty source leaves Count at 0, so the loop is skipped and the result is 0.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  int64_t total = Count;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(Count, 65536)));
  while (Count > 0) {
    // The last piece may be smaller: 150000 bytes go as 65536, 65536 and 18928.
    int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, static_cast<int64_t>(buf.size())));
    Source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    Count -= n;
  }
  return total;
}

std::vector<uint8_t> TStream::ReadAll() {
  std::vector<uint8_t> out;
  uint8_t buf[8192];
  for (;;) {
    int32_t n = Read(buf, sizeof buf);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

// ---- TCustomMemoryStream ---------------------------------------------------------------

void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
  memory_ = Ptr;
  size_ = Size;
}

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || position_ < 0 || position_ >= size_) return 0;
  // With size 10 and position 8, a request for 5 bytes gives 2 and moves to 10; the next gives 0.
  int64_t n = std::min<int64_t>(Count, size_ - position_);
  std::memcpy(Buffer, static_cast<uint8_t*>(memory_) + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<int32_t>(n);
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: position_ = Offset; break;
    case soCurrent: position_ += Offset; break;
    case soEnd: position_ = size_ + Offset; break;
  }
  // Only the low side is limited. Past the end, Read answers 0 and TMemoryStream::Write fills the
  // gap.
  if (position_ < 0) position_ = 0;
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& Stream) {
  // Writes the whole block whatever the position, which does not move.
  if (size_ > 0) Stream.WriteBuffer(memory_, static_cast<int32_t>(size_));
}

void TCustomMemoryStream::SaveToFile(const String& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

// ---- TMemoryStream ---------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  SetCapacity(0);
  position_ = 0;
}

// Rounds up to a multiple of 8192 (1 gives 8192, 8193 gives 16384) and keeps the contents. A
// request of 0 or less drops the block.
void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  void* mem = Memory();
  int64_t size = Size();
  if (NewCapacity <= 0) {
    // With capacity 0 the memory is lent, so it is only forgotten, never freed.
    if (capacity_ > 0) std::free(mem);
    capacity_ = 0;
    SetPointer(nullptr, 0);
    return;
  }
  // Grow in steps of 8 KiB so that a stream written in small pieces is not copied on
  // every write.
  NewCapacity = (NewCapacity + 0x1FFF) & ~int64_t{0x1FFF};
  void* grown;
  if (capacity_ > 0) {
    grown = std::realloc(mem, static_cast<size_t>(NewCapacity));
  } else {
    // Lent memory must not go to realloc. Its bytes are copied into a new block that the stream
    // owns, and the lender's block stays as it was.
    grown = std::malloc(static_cast<size_t>(NewCapacity));
    if (grown && mem && size > 0) std::memcpy(grown, mem, static_cast<size_t>(std::min(size, NewCapacity)));
  }
  // No field has changed yet and a failed realloc leaves the old block valid, so the stream still
  // holds its data after the exception.
  if (!grown) throw EStreamError(msg::MemoryStreamError);
  capacity_ = NewCapacity;
  SetPointer(grown, std::min(size, NewCapacity));
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  if (NewSize > capacity_) SetCapacity(NewSize);
  // Shrinking only lowers the size; the block is kept for later growth.
  SetPointer(Memory(), NewSize);
  if (position_ > NewSize) position_ = NewSize;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0 || position_ < 0) return 0;
  int64_t end = position_ + Count;
  if (end > Size()) {
    // With size 4, position 10 and Count 2, bytes 4 to 9 are zeroed and the size becomes 12.
    int64_t old = Size();
    if (end > capacity_) SetCapacity(end);
    // A gap left by seeking past the end reads as zeros.
    if (position_ > old) std::memset(static_cast<uint8_t*>(Memory()) + old, 0, static_cast<size_t>(position_ - old));
    SetPointer(Memory(), end);
  }
  // Memory() is asked again because SetCapacity may have moved the block.
  std::memcpy(static_cast<uint8_t*>(Memory()) + position_, Buffer, static_cast<size_t>(Count));
  position_ = end;
  return Count;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  // Size() puts the position back to 0, so the whole source is read wherever it stood before.
  int64_t n = Stream.Size();
  SetSize(n);
  if (n > 0) Stream.ReadBuffer(Memory(), static_cast<int32_t>(n));
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

// ---- TFileStream -----------------------------------------------------------------------

#ifdef _WIN32

namespace {
String SystemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // System messages end in a line break, which Trim removes. The text is copied before LocalFree
  // releases the buffer that FormatMessageW allocated.
  String s = n ? Trim(String(buf, n)) : Format(L"System error %d", static_cast<int>(code));
  if (buf) LocalFree(buf);
  return s;
}
}  // namespace

TFileStream::TFileStream(const String& FileName, uint16_t Mode) : fileName_(FileName) {
  DWORD access, share, disposition;
  // Compared as a whole value, so fmCreate has to be passed alone, without a share mode.
  if (Mode == fmCreate) {
    access = GENERIC_READ | GENERIC_WRITE;
    share = FILE_SHARE_READ;
    disposition = CREATE_ALWAYS;
  } else {
    static const DWORD accessModes[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    // For fmOpenRead | fmShareDenyWrite, 0x0020, the low bits are 0 and select GENERIC_READ, and
    // 0x20 then selects FILE_SHARE_READ: denying writers means sharing reads only.
    access = accessModes[std::min(Mode & 3, 2)];
    switch (Mode & 0xF0) {
      case fmShareExclusive: share = 0; break;
      case fmShareDenyWrite: share = FILE_SHARE_READ; break;
      case fmShareDenyRead: share = FILE_SHARE_WRITE; break;
      default: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    }
    disposition = OPEN_EXISTING;
  }
  HANDLE h = CreateFileW(FileName.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    String reason = SystemMessage(GetLastError());
    if (Mode == fmCreate) throw EFCreateError(Format(msg::FCreateError, FileName, reason));
    throw EFOpenError(Format(msg::FOpenError, FileName, reason));
  }
  handle_ = h;
}

TFileStream::~TFileStream() {
  if (handle_) CloseHandle(handle_);
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  DWORD n = 0;
  // End of file and failure both answer 0, which ReadBuffer turns into EReadError.
  if (Count <= 0 || !ReadFile(handle_, Buffer, static_cast<DWORD>(Count), &n, nullptr)) return 0;
  return static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  DWORD n = 0;
  if (Count <= 0 || !WriteFile(handle_, Buffer, static_cast<DWORD>(Count), &n, nullptr)) return 0;
  return static_cast<int32_t>(n);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  LARGE_INTEGER d, r;
  d.QuadPart = Offset;
  static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  // The table is indexed by TSeekOrigin, so its order must follow that enum.
  if (!SetFilePointerEx(handle_, d, &r, methods[Origin])) return -1;
  return r.QuadPart;
}

void TFileStream::SetSize(int64_t NewSize) {
  int64_t pos = Position();
  // SetEndOfFile cuts or extends at the current position, so the stream has to move there first.
  // The old position returns only if it lies before the new end: with NewSize 20, 5 is restored,
  // but 50 becomes 20.
  SetPosition(NewSize);
  if (!SetEndOfFile(handle_)) throw EStreamError(msg::WriteError);
  if (pos < NewSize) SetPosition(pos);
}

bool FileExists(const String& FileName) {
  // The error mode belongs to the whole process, so it is restored right after the query.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  DWORD a = GetFileAttributesW(FileName.c_str());
  SetErrorMode(old);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

#else

TFileStream::TFileStream(const String& FileName, uint16_t Mode) : fileName_(FileName) {
  // The writing modes use "r+b", which needs an existing file and does not empty it. Share modes
  // have no effect here.
  const char* how = Mode == fmCreate ? "w+b" : (Mode & 3) == fmOpenRead ? "rb" : "r+b";
  FILE* f = std::fopen(ToUtf8(FileName).c_str(), how);
  if (!f) {
    String reason = FromUtf8(std::strerror(errno));
    if (Mode == fmCreate) throw EFCreateError(Format(msg::FCreateError, FileName, reason));
    throw EFOpenError(Format(msg::FOpenError, FileName, reason));
  }
  handle_ = f;
}

TFileStream::~TFileStream() {
  if (handle_) std::fclose(static_cast<FILE*>(handle_));
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  return static_cast<int32_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), static_cast<FILE*>(handle_)));
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  return static_cast<int32_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), static_cast<FILE*>(handle_)));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  FILE* f = static_cast<FILE*>(handle_);
  if (fseeko(f, Offset, whence[Origin]) != 0) return -1;
  return ftello(f);
}

void TFileStream::SetSize(int64_t NewSize) {
  FILE* f = static_cast<FILE*>(handle_);
  // Buffered bytes must reach the file before it is cut, or a later flush could write them past
  // the new end.
  std::fflush(f);
  if (ftruncate(fileno(f), NewSize) != 0) throw EStreamError(msg::WriteError);
}

bool FileExists(const String& FileName) {
  struct stat st;
  // stat follows links, so a link to a regular file counts, while folders and devices do not.
  return stat(ToUtf8(FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

#endif

}  // namespace vcl
