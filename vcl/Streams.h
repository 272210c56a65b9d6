// Byte streams: the abstract TStream and the memory and file streams.
//
// Read and Write move up to Count bytes and answer how many moved; ReadBuffer and
// WriteBuffer move exactly Count bytes or raise EReadError / EWriteError. Positions
// and sizes are 64-bit.
//
// TCustomMemoryStream reads memory it does not own (SetPointer); TMemoryStream owns a
// growable block. A descendant that lends foreign memory to a TMemoryStream calls
// SetPointer with it and keeps the capacity 0, so that nothing is freed or resized
// in its place until a write needs more room.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/System.h"

namespace vcl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize);

  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies Count bytes from Source (its whole content from the start when Count is 0).
  int64_t CopyFrom(TStream& Source, int64_t Count);
  // The rest of the stream from the current position.
  std::vector<uint8_t> ReadAll();
};

class TCustomMemoryStream : public TStream {
 public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return size_; }

  void* Memory() const { return memory_; }
  void SaveToStream(TStream& Stream);
  void SaveToFile(const String& FileName);

 protected:
  void SetPointer(void* Ptr, int64_t Size);
  int64_t position_ = 0;

 private:
  void* memory_ = nullptr;
  int64_t size_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int32_t Write(const void* Buffer, int32_t Count) override;
  void SetSize(int64_t NewSize) override;
  void Clear();
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const String& FileName);
  int64_t Capacity() const { return capacity_; }

 protected:
  void SetCapacity(int64_t NewCapacity);

 private:
  int64_t capacity_ = 0;
};

// File open modes: one access mode, optionally combined with a share mode.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,  // create (or truncate) for writing
};

class TFileStream : public TStream {
 public:
  // Raises EFOpenError or EFCreateError with the system's reason.
  TFileStream(const String& FileName, uint16_t Mode);
  ~TFileStream() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const String& FileName() const { return fileName_; }

 private:
  String fileName_;
  void* handle_ = nullptr;  // a file handle (Windows) or FILE* (native)
};

// True when the file exists and is not a folder (no error dialogs).
bool FileExists(const String& FileName);

}  // namespace vcl
