// Registry keys as text files.
#include "platform/registry/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/debug/debug_output.h"
#include "platform/file/native_file.h"

namespace platform {
namespace {

std::string RegistryRoot() {
  if (const char* root = std::getenv("ZQ_REGISTRY_ROOT"); root && *root) return root;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return std::string(config) + "/zarnquib";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/zarnquib";
}

// Key path -> relative folder path; empty on a refused component.
std::string RelativeKeyPath(const char* keyPath) {
  if (!keyPath || !*keyPath) return {};
  std::string out;
  std::string component;
  for (const char* p = keyPath;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (component.empty() || component == "." || component == "..") return {};
      if (!out.empty()) out += '/';
      out += component;
      component.clear();
      if (*p == '\0') break;
    } else {
      component += *p;
    }
  }
  return out;
}

std::string KeyFile(const std::string& relative) { return RegistryRoot() + "/" + relative + ".key"; }

bool MakeFolders(const std::string& filePath) {
  for (size_t slash = filePath.find('/', 1); slash != std::string::npos; slash = filePath.find('/', slash + 1)) {
    std::string folder = filePath.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char text[1024] = "Registry: ";
  const size_t prefix = std::strlen(text);
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text + prefix, sizeof text - prefix, format, arguments);
  va_end(arguments);
  DebugOutput(text);
}

// The whole key file: lines have no length limit, as values have none.
// False, with a report unless the key does not exist, when it cannot be read.
bool ReadKeyFile(const std::string& file, std::string* text) {
  const int handle = OpenNativeFile(file.c_str(), NativeOpenRequest{});
  if (handle < 0) {
    if (LastNativeFileError() != ENOENT)
      Report("cannot open the registry key file %s (error %d)\n", file.c_str(), LastNativeFileError());
    return false;
  }
  char buffer[4096];
  int64_t count;
  while ((count = ReadNativeFile(handle, buffer, sizeof buffer)) > 0) text->append(buffer, size_t(count));
  CloseNativeFile(handle);
  if (count < 0) Report("cannot read the registry key file %s (error %d)\n", file.c_str(), LastNativeFileError());
  return count == 0;
}

// One "name=dword:hex" or "name=binary:hex" line, as Close writes them.
bool ParseLine(std::string_view line, RegistryKeyValue* value) {
  const size_t eq = line.find('=');
  if (eq == 0 || eq == std::string_view::npos) return false;
  value->name.assign(line.substr(0, eq));
  std::string_view data = line.substr(eq + 1);
  constexpr std::string_view kDword = "dword:", kBinary = "binary:";
  if (data.substr(0, kDword.size()) == kDword) {
    std::string_view hex = data.substr(kDword.size());
    if (hex.empty() || hex.size() > 8) return false;
    uint32_t n = 0;
    for (char c : hex) {
      const int digit = HexDigit(c);
      if (digit < 0) return false;
      n = n << 4 | uint32_t(digit);
    }
    value->binary = false;
    value->dword = n;
    return true;
  }
  if (data.substr(0, kBinary.size()) != kBinary) return false;
  std::string_view hex = data.substr(kBinary.size());
  if (hex.size() % 2 != 0) return false;
  value->binary = true;
  value->bytes.clear();
  value->bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    value->bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

}  // namespace

bool RegistryKey::Open(const char* keyPath) {
  Close();
  std::string relative = RelativeKeyPath(keyPath);
  if (relative.empty()) return false;
  const std::string file = KeyFile(relative);
  std::string text;
  if (!ReadKeyFile(file, &text)) return false;
  std::vector<Value> values;
  size_t lineNumber = 0;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    std::string_view line(text.data() + begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    Value value;
    if (!ParseLine(line, &value)) {
      Report("cannot read line %zu of the registry key file %s; the key is refused and left as it is\n", lineNumber,
             file.c_str());
      return false;
    }
    values.push_back(std::move(value));
  }
  mValues = std::move(values);
  mPath = relative;
  mbOpen = true;
  mbWritable = false;
  return true;
}

bool RegistryKey::Create(const char* keyPath) {
  Close();
  std::string relative = RelativeKeyPath(keyPath);
  if (relative.empty()) return false;
  if (!Open(keyPath)) {
    // A key file that exists but cannot be read is never written over:
    // what it holds would be lost.
    struct stat st;
    if (lstat(KeyFile(relative).c_str(), &st) == 0 || errno != ENOENT) return false;
    mValues.clear();
    mPath = relative;
    mbOpen = true;
  }
  mbWritable = true;
  return true;
}

bool RegistryKey::Close() {
  if (!mbOpen) return true;
  bool ok = true;
  if (mbWritable) {
    // The key is written whole beside the old one and renamed over it, so a
    // failed write leaves the old key as it was.
    const std::string file = KeyFile(mPath);
    std::string text;
    char field[32];
    for (const Value& v : mValues) {
      text += v.name;
      if (v.binary) {
        text += "=binary:";
        for (uint8_t b : v.bytes) {
          std::snprintf(field, sizeof field, "%02x", b);
          text += field;
        }
        text += '\n';
      } else {
        std::snprintf(field, sizeof field, "=dword:%08x\n", v.dword);
        text += field;
      }
    }
    ok = MakeFolders(file) && SaveNativeFileReplacing(file.c_str(), text.data(), text.size());
  }
  mValues.clear();
  mPath.clear();
  mbOpen = mbWritable = false;
  return ok;
}

const RegistryKey::Value* RegistryKey::Find(const char* name) const {
  if (!mbOpen || !name) return nullptr;
  for (const Value& v : mValues)
    if (v.name == name) return &v;
  return nullptr;
}

RegistryKey::Value* RegistryKey::FindOrAdd(const char* name) {
  for (Value& v : mValues)
    if (v.name == name) return &v;
  mValues.push_back(Value{name, false, 0, {}});
  return &mValues.back();
}

bool RegistryKey::HasValue(const char* name) const { return Find(name) != nullptr; }

bool RegistryKey::ReadDword(const char* name, uint32_t* value) const {
  const Value* v = Find(name);
  if (!v || !value) return false;
  if (v->binary) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4 && i < v->bytes.size(); ++i) n |= uint32_t(v->bytes[i]) << (8 * i);
    *value = n;
  } else {
    *value = v->dword;
  }
  return true;
}

bool RegistryKey::ReadBinary(const char* name, void* data, size_t size) const {
  const Value* v = Find(name);
  if (!v || !data) return false;
  uint8_t* out = static_cast<uint8_t*>(data);
  std::memset(out, 0, size);
  if (v->binary) {
    const size_t stored = v->bytes.size() < size ? v->bytes.size() : size;
    if (stored != 0) std::memcpy(out, v->bytes.data(), stored);  // an empty value has no bytes to copy from
  } else {
    for (size_t i = 0; i < 4 && i < size; ++i) out[i] = static_cast<uint8_t>(v->dword >> (8 * i));
  }
  return true;
}

bool RegistryKey::WriteDword(const char* name, uint32_t value) {
  if (!mbOpen || !mbWritable || !name || !*name || std::strpbrk(name, "=\r\n")) return false;
  Value* v = FindOrAdd(name);
  v->binary = false;
  v->dword = value;
  v->bytes.clear();
  return true;
}

bool RegistryKey::WriteBinary(const char* name, const void* data, size_t size) {
  if (!mbOpen || !mbWritable || !name || !*name || std::strpbrk(name, "=\r\n") || (!data && size)) return false;
  Value* v = FindOrAdd(name);
  v->binary = true;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  v->bytes.assign(bytes, bytes + size);
  return true;
}

bool RegistryKeyExists(const char* keyPath) {
  std::string relative = RelativeKeyPath(keyPath);
  if (relative.empty()) return false;
  struct stat st;
  std::string base = RegistryRoot() + "/" + relative;
  return stat(KeyFile(relative).c_str(), &st) == 0 || (stat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool DeleteRegistryKey(const char* parentKey, const char* subKey) {
  if (!RegistryKeyExists(parentKey)) return false;
  std::string parent = RelativeKeyPath(parentKey);
  std::string sub = RelativeKeyPath(subKey);
  if (sub.empty()) return false;
  return std::remove(KeyFile(parent + "/" + sub).c_str()) == 0;
}

}  // namespace platform
