// Test doubles of the data collections: each records what a service writes
// as text ("b:1", "i:7", "f:2.5", "s:text"), so tests compare plain maps.
#pragma once

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "quibinterface/trell_api_helper/data_collections.h"

namespace bindtest {

using Record = std::map<std::string, std::string>;

// Turns each typed write into a tagged text and keeps it in plain maps and vectors that a test
// reads once the service has returned. The same helpers make the recorded texts and the tests'
// expected ones, so both sides are formatted alike. Objects and tables are keyed by field name,
// where a second write replaces the first, while the integer and string vectors grow by index.
// GivenValue works the other way round: the service reads from it.
inline std::string Bool(bool v) { return v ? "b:1" : "b:0"; }
inline std::string Int(int32_t v) { return "i:" + std::to_string(v); }
// `v` must not be null. An empty text gives "s:", which stays distinct from a value never written.
inline std::string Text(const char* v) { return std::string("s:") + v; }
inline std::string Float(float v) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 2.0 gives "f:2".
    snprintf(text, sizeof text, "f:%g", static_cast<double>(v));
    return text;
}

class RecordingObject final : public ISetDataCollection {
  public:
    void SetBool(const char* name, bool value) override { fields[name] = Bool(value); }
    void SetInt32(const char* name, int32_t value) override { fields[name] = Int(value); }
    void SetFloat(const char* name, float value) override { fields[name] = Float(value); }
    void SetUTF8String(const char* name, const char* text) override { fields[name] = Text(text); }
    Record fields;
};

// `count` stays -1 until SetNumEntries; writes outside it are counted as faults.
class RecordingObjects final : public ISetDataCollectionVector {
  public:
    // Starts the table afresh, dropping earlier records. A negative count is kept as given but
    // makes no rows, so -1 leaves `count` at -1 and `entries` empty.
    void SetNumEntries(int32_t n) override {
        count = n;
        entries.assign(n > 0 ? static_cast<size_t>(n) : 0, Record{});
    }
    void SetBool(int32_t i, const char* name, bool value) override { Put(i, name, Bool(value)); }
    void SetInt32(int32_t i, const char* name, int32_t value) override { Put(i, name, Int(value)); }
    void SetFloat(int32_t i, const char* name, float value) override { Put(i, name, Float(value)); }
    void SetUTF8String(int32_t i, const char* name, const char* text) override { Put(i, name, Text(text)); }
    int32_t count = -1;
    int faults = 0;
    std::vector<Record> entries;

  private:
    // A write out of range is dropped and counted, not asserted. Before SetNumEntries the table
    // has no rows, so any write is a fault.
    void Put(int32_t i, const char* name, const std::string& value) {
        if (i < 0 || static_cast<size_t>(i) >= entries.size()) {
            ++faults;
            return;
        }
        entries[static_cast<size_t>(i)][name] = value;
    }
};

class RecordingInts final : public ISetInt32Vector {
  public:
    // The announced size is ignored: `values` shows what was really written.
    void SetNumEntries(int32_t) override {}
    void SetInt32(int32_t i, int32_t value) override {
        if (i < 0) return;
        // The size becomes the highest index written plus one. Writing index 3 first gives four
        // values, the first three 0.
        if (static_cast<size_t>(i) >= values.size()) values.resize(static_cast<size_t>(i) + 1);
        values[static_cast<size_t>(i)] = value;
    }
    std::vector<int32_t> values;
};

class RecordingStrings final : public ISetStringVector {
  public:
    void SetNumEntries(int32_t) override {}
    void SetString(int32_t i, const char* text) override {
        if (i < 0) return;
        // Skipped indexes stay as empty strings, so a size check shows that the last cell was
        // written, not that each one was.
        if (static_cast<size_t>(i) >= values.size()) values.resize(static_cast<size_t>(i) + 1);
        values[static_cast<size_t>(i)] = text;
    }
    std::vector<std::string> values;
};

class RecordingValue final : public ISetDataValue {
  public:
    void Reserve(int32_t) override {}
    void SetBool(bool v) override { value = Bool(v); }
    void SetInt32(int32_t v) override { value = Int(v); }
    void SetFloat(float v) override { value = Float(v); }
    void SetUTF8String(const char* text) override { value = Text(text); }
    std::string value;  // empty: nothing was set
};

// A single script value handed to a service.
class GivenValue final : public IGetDataValue {
  public:
    // The overload picks the type tag and fills the one matching member; the others keep their
    // defaults. A value made from `true` therefore gives 0 from GetInt32, and a reader has to go
    // by GetType first.
    static GivenValue Of(int32_t v) {
        GivenValue g;
        g.type = DATA_VALUE_INT32;
        g.integer = v;
        return g;
    }
    static GivenValue Of(const char* v) {
        GivenValue g;
        g.type = DATA_VALUE_STRING;
        g.text = v;
        return g;
    }
    static GivenValue Of(bool v) {
        GivenValue g;
        g.type = DATA_VALUE_BOOL;
        g.boolean = v;
        return g;
    }
    int32_t GetType() override { return type; }
    bool GetBool() override { return boolean; }
    int32_t GetInt32() override { return integer; }
    float GetFloat() override { return static_cast<float>(integer); }
    void GetUTF8String(char* buffer, uint32_t capacity) override {
        if (capacity == 0) return;
        // Cuts the text to leave room for the terminator: "north" with a capacity of 4 arrives as
        // "nor".
        const size_t n = std::min<size_t>(text.size(), capacity - 1);
        memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    int32_t type = DATA_VALUE_UNKNOWN;
    bool boolean = false;
    int32_t integer = 0;
    std::string text;
};

}  // namespace bindtest
