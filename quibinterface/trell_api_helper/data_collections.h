// The data-collection interfaces: what a binding service sees of the values
// an adaptor method hands it. "Set" collections build a script value from the
// service's typed calls; "get" collections let the service read a value the
// script passed, by name or index, with type checks. Only the adaptors know
// the concrete classes (set_data_collections.h, get_data_collections.h).
// Texts handed in are copied; texts handed out are copied into the caller's
// buffer, cut to its capacity and always terminated.
#pragma once

#include <cstdint>

class ISetDataCollection {
  public:
    virtual ~ISetDataCollection() = default;
    virtual void SetBool(const char* name, bool value) = 0;
    virtual void SetInt32(const char* name, int32_t value) = 0;
    virtual void SetFloat(const char* name, float value) = 0;
    virtual void SetUTF8String(const char* name, const char* text) = 0;
};

class IGetDataCollection {
  public:
    virtual ~IGetDataCollection() = default;
    virtual bool GetBool(const char* name) = 0;
    virtual int32_t GetInt32(const char* name) = 0;
    virtual float GetFloat(const char* name) = 0;
    virtual void GetUTF8String(const char* name, char* buffer, uint32_t capacity) = 0;
    virtual bool HasValue(const char* name) = 0;
};

// An array of objects: SetNumEntries makes the objects, the typed setters
// fill a member of the object at an index.
class ISetDataCollectionVector {
  public:
    virtual ~ISetDataCollectionVector() = default;
    virtual void SetNumEntries(int32_t count) = 0;
    virtual void SetBool(int32_t index, const char* name, bool value) = 0;
    virtual void SetInt32(int32_t index, const char* name, int32_t value) = 0;
    virtual void SetFloat(int32_t index, const char* name, float value) = 0;
    virtual void SetUTF8String(int32_t index, const char* name, const char* text) = 0;
};

class IGetDataCollectionVector {
  public:
    virtual ~IGetDataCollectionVector() = default;
    virtual int32_t GetNumEntries() = 0;
    virtual bool GetBool(int32_t index, const char* name) = 0;
    virtual int32_t GetInt32(int32_t index, const char* name) = 0;
    virtual float GetFloat(int32_t index, const char* name) = 0;
    virtual void GetUTF8String(int32_t index, const char* name, char* buffer, uint32_t capacity) = 0;
};

class ISetStringVector {
  public:
    virtual ~ISetStringVector() = default;
    // Nothing to do: the array grows as elements are stored.
    virtual void SetNumEntries(int32_t count) = 0;
    virtual void SetString(int32_t index, const char* text) = 0;
};

class IGetStringVector {
  public:
    virtual ~IGetStringVector() = default;
    virtual int32_t GetNumEntries() = 0;
    virtual void GetString(int32_t index, char* buffer, uint32_t capacity) = 0;
    // The whole text: the caller's buffer must hold it and its terminator.
    virtual void GetString(int32_t index, char* buffer) = 0;
};

class ISetInt32Vector {
  public:
    virtual ~ISetInt32Vector() = default;
    virtual void SetNumEntries(int32_t count) = 0;
    virtual void SetInt32(int32_t index, int32_t value) = 0;
};

class IGetInt32Vector {
  public:
    virtual ~IGetInt32Vector() = default;
    virtual int32_t GetNumEntries() = 0;
    virtual int32_t GetInt32(int32_t index) = 0;
};

class ISetBoolVector {
  public:
    virtual ~ISetBoolVector() = default;
    virtual void SetNumEntries(int32_t count) = 0;
    virtual void SetBool(int32_t index, bool value) = 0;
};

class IGetBoolVector {
  public:
    virtual ~IGetBoolVector() = default;
    virtual int32_t GetNumEntries() = 0;
    virtual bool GetBool(int32_t index) = 0;
};

class ISetFloatVector {
  public:
    virtual ~ISetFloatVector() = default;
    virtual void SetNumEntries(int32_t count) = 0;
    virtual void SetFloat(int32_t index, float value) = 0;
};

class IGetFloatVector {
  public:
    virtual ~IGetFloatVector() = default;
    virtual int32_t GetNumEntries() = 0;
    virtual float GetFloat(int32_t index) = 0;
};

// One single value: the last set call decides it.
class ISetDataValue {
  public:
    virtual ~ISetDataValue() = default;
    virtual void Reserve(int32_t size) = 0;
    virtual void SetBool(bool value) = 0;
    virtual void SetInt32(int32_t value) = 0;
    virtual void SetFloat(float value) = 0;
    virtual void SetUTF8String(const char* text) = 0;
};

// The type codes of a single value a script passed.
enum DataValueType : int32_t {
    DATA_VALUE_BOOL = 0,
    DATA_VALUE_INT32 = 1,
    DATA_VALUE_FLOAT = 2,
    DATA_VALUE_STRING = 3,
    // A value of none of those types (and the code before any begin).
    DATA_VALUE_UNKNOWN = -1,
};

class IGetDataValue {
  public:
    virtual ~IGetDataValue() = default;
    virtual int32_t GetType() = 0;
    virtual bool GetBool() = 0;
    virtual int32_t GetInt32() = 0;
    virtual float GetFloat() = 0;
    virtual void GetUTF8String(char* buffer, uint32_t capacity) = 0;
};
