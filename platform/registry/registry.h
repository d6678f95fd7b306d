// The per-user registry: keys of named values, each key kept as a small text
// file under $XDG_CONFIG_HOME/zarnquib/ (default ~/.config/zarnquib/), its
// path being the key path with '\' as the folder separator. Values are
// 32-bit numbers or byte strings of any length, one "name=dword:0000002a" or
// "name=binary:0a1b..." line each. A key file with a line that cannot be read
// is refused (reported through the debug output), never read in part: a key
// written back from a part would lose the rest for good. Key paths come from
// the program, but a component that could leave the root ("..", ".", empty)
// is refused all the same. ZQ_REGISTRY_ROOT, when set, replaces the root
// (tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct RegistryKeyValue {
  std::string name;
  bool binary = false;
  uint32_t dword = 0;
  std::vector<uint8_t> bytes;
};

class RegistryKey {
 public:
  // Opens an existing key for reading; false when it does not exist or
  // cannot be read whole.
  bool Open(const char* keyPath);
  // Opens or creates a key for writing (its file is written on Close); false
  // for a key that exists but cannot be read whole.
  bool Create(const char* keyPath);
  // Writes a created key back and forgets it; false when the write failed.
  bool Close();
  bool IsOpen() const { return mbOpen; }

  bool ReadDword(const char* name, uint32_t* value) const;
  // Reads a binary value of exactly `size` bytes; a value of another size
  // reads as its first `size` bytes padded with zeros, like a short read.
  bool ReadBinary(const char* name, void* data, size_t size) const;
  bool HasValue(const char* name) const;
  bool WriteDword(const char* name, uint32_t value);
  bool WriteBinary(const char* name, const void* data, size_t size);

 private:
  using Value = RegistryKeyValue;
  const Value* Find(const char* name) const;
  Value* FindOrAdd(const char* name);

  std::string mPath;
  std::vector<Value> mValues;
  bool mbOpen = false;
  bool mbWritable = false;
};

// Deletes `subKey` below `parentKey` (its file and nothing else); false when
// the parent key does not exist or nothing was deleted.
bool DeleteRegistryKey(const char* parentKey, const char* subKey);
// True when the parent key exists (has a file or a folder of subkeys).
bool RegistryKeyExists(const char* keyPath);

}  // namespace platform
