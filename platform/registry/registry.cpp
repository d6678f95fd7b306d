// Registry keys as text files.
#include "platform/registry/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

bool RegistryKey::Open(const char* keyPath) {
  Close();
  std::string relative = RelativeKeyPath(keyPath);
  if (relative.empty()) return false;
  FILE* f = std::fopen(KeyFile(relative).c_str(), "r");
  if (!f) return false;
  mValues.clear();
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    line[std::strcspn(line, "\r\n")] = '\0';
    char* eq = std::strchr(line, '=');
    if (!eq) continue;
    *eq = '\0';
    Value v;
    v.name = line;
    const char* data = eq + 1;
    if (std::strncmp(data, "dword:", 6) == 0) {
      char* end = nullptr;
      unsigned long n = std::strtoul(data + 6, &end, 16);
      if (end == data + 6 || *end != '\0' || n > 0xFFFFFFFFul) continue;
      v.dword = static_cast<uint32_t>(n);
    } else if (std::strncmp(data, "binary:", 7) == 0) {
      v.binary = true;
      const char* hex = data + 7;
      size_t length = std::strlen(hex);
      if (length % 2 != 0) continue;
      bool good = true;
      for (size_t i = 0; i < length && good; i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        good = hi >= 0 && lo >= 0;
        if (good) v.bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
      }
      if (!good) continue;
    } else {
      continue;
    }
    mValues.push_back(std::move(v));
  }
  std::fclose(f);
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
    std::memcpy(out, v->bytes.data(), v->bytes.size() < size ? v->bytes.size() : size);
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
