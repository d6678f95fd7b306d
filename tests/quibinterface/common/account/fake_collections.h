// Data collections that record what a service writes and hand it what a test
// reads in, so the services are seen without the script runtime. A written
// value reads back as "s:text", "i:12", "b:1" or "f:0.5".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "quibinterface/trell_api_helper/data_collections.h"

namespace QuibTest {

inline std::string Typed(const char* text) { return std::string("s:") + (text != nullptr ? text : "(null)"); }
inline std::string Typed(int32_t value) { return "i:" + std::to_string(value); }
inline std::string Typed(bool value) { return value ? "b:1" : "b:0"; }
inline std::string Typed(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "f:%g", static_cast<double>(value));
    return text;
}

using Record = std::map<std::string, std::string>;

class RecordingObject final : public ISetDataCollection {
  public:
    void SetBool(const char* name, bool v) override { fields[name] = Typed(v); }
    void SetInt32(const char* name, int32_t v) override { fields[name] = Typed(v); }
    void SetFloat(const char* name, float v) override { fields[name] = Typed(v); }
    void SetUTF8String(const char* name, const char* v) override { fields[name] = Typed(v); }
    Record fields;
};

class RecordingObjectVector final : public ISetDataCollectionVector {
  public:
    void SetNumEntries(int32_t count) override {
        entryCounts.push_back(count);
        entries.assign(static_cast<size_t>(count < 0 ? 0 : count), Record{});
    }
    void SetBool(int32_t i, const char* name, bool v) override { At(i)[name] = Typed(v); }
    void SetInt32(int32_t i, const char* name, int32_t v) override { At(i)[name] = Typed(v); }
    void SetFloat(int32_t i, const char* name, float v) override { At(i)[name] = Typed(v); }
    void SetUTF8String(int32_t i, const char* name, const char* v) override { At(i)[name] = Typed(v); }
    Record& At(int32_t i) {
        if (i < 0 || static_cast<size_t>(i) >= entries.size()) {
            ++outOfRange;
            return scratch;
        }
        return entries[static_cast<size_t>(i)];
    }
    std::vector<int32_t> entryCounts;
    std::vector<Record> entries;
    Record scratch;
    int outOfRange = 0;
};

class RecordingStringVector final : public ISetStringVector {
  public:
    void SetNumEntries(int32_t count) override { entryCounts.push_back(count); }
    void SetString(int32_t i, const char* text) override {
        if (i < 0) return;
        if (strings.size() <= static_cast<size_t>(i)) strings.resize(static_cast<size_t>(i) + 1);
        strings[static_cast<size_t>(i)] = text != nullptr ? text : "(null)";
    }
    std::vector<int32_t> entryCounts;
    std::vector<std::string> strings;
};

class RecordingValue final : public ISetDataValue {
  public:
    void Reserve(int32_t) override {}
    void SetBool(bool v) override { Set(Typed(v)); }
    void SetInt32(int32_t v) override { Set(Typed(v)); }
    void SetFloat(float v) override { Set(Typed(v)); }
    void SetUTF8String(const char* v) override { Set(Typed(v)); }
    void Set(const std::string& v) {
        value = v;
        ++sets;
    }
    std::string value;
    int sets = 0;
};

// An object the script passed: only the given fields exist, all texts.
class GivenObject final : public IGetDataCollection {
  public:
    explicit GivenObject(std::map<std::string, std::string> f) : fields(std::move(f)) {}
    bool GetBool(const char* name) override { return fields[name] == "true"; }
    int32_t GetInt32(const char* name) override { return std::atoi(fields[name].c_str()); }
    float GetFloat(const char* name) override { return static_cast<float>(std::atof(fields[name].c_str())); }
    void GetUTF8String(const char* name, char* out, uint32_t capacity) override {
        const std::string& text = fields[name];
        const size_t n = std::min<size_t>(text.size(), capacity - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    bool HasValue(const char* name) override { return fields.count(name) != 0; }
    std::map<std::string, std::string> fields;
};

class GivenStrings final : public IGetStringVector {
  public:
    explicit GivenStrings(std::vector<std::string> s) : strings(std::move(s)) {}
    int32_t GetNumEntries() override { return static_cast<int32_t>(strings.size()); }
    void GetString(int32_t i, char* out, uint32_t capacity) override {
        const std::string& text = strings.at(static_cast<size_t>(i));
        const size_t n = std::min<size_t>(text.size(), capacity - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    void GetString(int32_t i, char* out) override { std::strcpy(out, strings.at(static_cast<size_t>(i)).c_str()); }
    std::vector<std::string> strings;
};

// A single value the script passed: a text (type 3) or an integer (type 1).
class GivenValue final : public IGetDataValue {
  public:
    static GivenValue Text(const std::string& t) { return GivenValue(3, t, 0); }
    static GivenValue Integer(int32_t i) { return GivenValue(1, "", i); }
    int32_t GetType() override { return type; }
    bool GetBool() override { return integer != 0; }
    int32_t GetInt32() override { return integer; }
    float GetFloat() override { return static_cast<float>(integer); }
    void GetUTF8String(char* out, uint32_t capacity) override {
        const std::string shown = type == 3 ? text : "";
        const size_t n = std::min<size_t>(shown.size(), capacity - 1);
        std::memcpy(out, shown.data(), n);
        out[n] = '\0';
    }
    int32_t type;
    std::string text;
    int32_t integer;

  private:
    GivenValue(int32_t t, std::string s, int32_t i) : type(t), text(std::move(s)), integer(i) {}
};

}  // namespace QuibTest
