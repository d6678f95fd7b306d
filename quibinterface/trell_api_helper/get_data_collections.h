// The input collections: an adaptor method begins one over a value the
// script passed and hands it to its service, which reads it by name or index
// with type checks. The value belongs to the script for the call; the
// collection holds no reference. A failed check is reported and the read
// gives false, 0, 0.0 or "" (never touching a missing value).
#pragma once

#include <cstdint>

#include "quibinterface/trell_api_helper/data_collections.h"

class KivArray;
class KivValue;

class CGetDataCollection final : public IGetDataCollection {
  public:
    // The script's object: must be present and defined.
    void BeginCollection(KivValue* in_value);
    KivValue* EndCollection() { return mKivValue; }

    bool GetBool(const char* name) override;
    int32_t GetInt32(const char* name) override;
    float GetFloat(const char* name) override;
    void GetUTF8String(const char* name, char* buffer, uint32_t capacity) override;
    bool HasValue(const char* name) override;

  private:
    KivValue* Member(const char* name) const;
    KivValue* mKivValue = nullptr;
};

// The base of the get vectors: the script's array, and the checks of an
// index.
class CGetVectorBase {
  public:
    // Must be defined and an array.
    void BeginCollection(KivValue* in_value, const char* function);

  protected:
    int32_t Count(const char* function) const;
    // The element at a checked index, or null.
    KivValue* Element(int32_t index, const char* function) const;
    KivArray* mKivArray = nullptr;
};

class CGetDataCollectionVector final : public IGetDataCollectionVector, public CGetVectorBase {
  public:
    void BeginCollection(KivValue* in_value);
    // The array itself.
    KivValue* EndCollection();

    int32_t GetNumEntries() override { return Count("CGetDataCollectionVector::GetNumEntries"); }
    bool GetBool(int32_t index, const char* name) override;
    int32_t GetInt32(int32_t index, const char* name) override;
    float GetFloat(int32_t index, const char* name) override;
    void GetUTF8String(int32_t index, const char* name, char* buffer, uint32_t capacity) override;

  private:
    KivValue* Member(int32_t index, const char* name, const char* function) const;
};

class CGetStringVector final : public IGetStringVector, public CGetVectorBase {
  public:
    void BeginCollection(KivValue* in_value);
    // A new string value "".
    KivValue* EndCollection();

    int32_t GetNumEntries() override { return Count("CGetStringVector::GetNumEntries"); }
    void GetString(int32_t index, char* buffer, uint32_t capacity) override;
    void GetString(int32_t index, char* buffer) override;
};

class CGetInt32Vector final : public IGetInt32Vector, public CGetVectorBase {
  public:
    void BeginCollection(KivValue* in_value);
    KivValue* EndCollection();

    int32_t GetNumEntries() override { return Count("CGetInt32Vector::GetNumEntries"); }
    int32_t GetInt32(int32_t index) override;
};

class CGetBoolVector final : public IGetBoolVector, public CGetVectorBase {
  public:
    void BeginCollection(KivValue* in_value);
    // The array itself.
    KivValue* EndCollection();

    int32_t GetNumEntries() override { return Count("CGetBoolVector::GetNumEntries"); }
    bool GetBool(int32_t index) override;
};

class CGetFloatVector final : public IGetFloatVector, public CGetVectorBase {
  public:
    void BeginCollection(KivValue* in_value);
    KivValue* EndCollection();

    int32_t GetNumEntries() override { return Count("CGetFloatVector::GetNumEntries"); }
    float GetFloat(int32_t index) override;
};

class CGetDataValue final : public IGetDataValue {
  public:
    // Must be present; records the type code (a value of another type keeps
    // the code it had).
    void BeginCollection(KivValue* in_value);
    // A new string value "".
    KivValue* EndCollection();

    int32_t GetType() override { return mType; }
    bool GetBool() override;
    int32_t GetInt32() override;
    float GetFloat() override;
    void GetUTF8String(char* buffer, uint32_t capacity) override;

  private:
    KivValue* mKivValue = nullptr;
    int32_t mType = DATA_VALUE_UNKNOWN;
};
