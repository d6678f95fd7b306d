// The output collections: an adaptor method begins one, hands it to its
// service as the interface, and returns what EndCollection gives. A begin
// replaces the held value, so one collection object serves one call at a
// time and is reused across calls. The collections hold no reference on the
// value they build: it becomes the method's result.
#pragma once

#include <cstdint>

#include "quibinterface/trell_api_helper/data_collections.h"

class KivArray;
class KivObject;
class KivValue;

class CSetDataCollection final : public ISetDataCollection {
  public:
    void BeginCollection();
    // The object, or the undefined value when none could be made.
    KivValue* EndCollection();

    void SetBool(const char* name, bool value) override;
    void SetInt32(const char* name, int32_t value) override;
    void SetFloat(const char* name, float value) override;
    void SetUTF8String(const char* name, const char* text) override;

  private:
    void SetMember(const char* name, KivValue* value);
    KivObject* mKivObject = nullptr;
};

// The base of the set vectors: a new empty array per begin, and the checks
// of an index.
class CSetVectorBase {
  public:
    void BeginCollection();
    // The array, or the undefined value when none could be made.
    KivValue* EndCollection();

  protected:
    bool CheckArray(const char* function) const;
    bool CheckIndex(int32_t index, const char* function) const;
    void Store(int32_t index, KivValue* value, const char* function);
    KivArray* mKivArray = nullptr;
};

class CSetDataCollectionVector final : public ISetDataCollectionVector, public CSetVectorBase {
  public:
    void SetNumEntries(int32_t count) override;
    void SetBool(int32_t index, const char* name, bool value) override;
    void SetInt32(int32_t index, const char* name, int32_t value) override;
    void SetFloat(int32_t index, const char* name, float value) override;
    void SetUTF8String(int32_t index, const char* name, const char* text) override;

  private:
    void SetMember(int32_t index, const char* name, KivValue* value, const char* function);
};

class CSetStringVector final : public ISetStringVector, public CSetVectorBase {
  public:
    void SetNumEntries(int32_t count) override {}
    void SetString(int32_t index, const char* text) override;
};

class CSetInt32Vector final : public ISetInt32Vector, public CSetVectorBase {
  public:
    void SetNumEntries(int32_t count) override {}
    void SetInt32(int32_t index, int32_t value) override;
};

class CSetBoolVector final : public ISetBoolVector, public CSetVectorBase {
  public:
    void SetNumEntries(int32_t count) override {}
    void SetBool(int32_t index, bool value) override;
};

class CSetFloatVector final : public ISetFloatVector, public CSetVectorBase {
  public:
    void SetNumEntries(int32_t count) override {}
    void SetFloat(int32_t index, float value) override;
};

class CSetDataValue final : public ISetDataValue {
  public:
    void BeginCollection() { mValue = nullptr; }
    // The value set last; the undefined value (reported) when none was set.
    KivValue* EndCollection();

    void Reserve(int32_t size) override {}
    void SetBool(bool value) override;
    void SetInt32(int32_t value) override;
    void SetFloat(float value) override;
    void SetUTF8String(const char* text) override;

  private:
    void Hold(KivValue* value, const char* function);
    KivValue* mValue = nullptr;
};
