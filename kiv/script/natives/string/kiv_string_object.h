// The string object (type 33), made by `new` on String: one counted string
// value. Its members are the string methods (with the object as `this`),
// then its own members.
#pragma once

#include "kiv/script/value/kiv_object.h"

class KivString;

class KivStringObject : public KivObject {
  public:
    // Holds `value` (a reference is taken); null holds an empty string.
    explicit KivStringObject(KivString* value);
    ~KivStringObject() override;

    // A new string object around a new string value of `text`; null when a
    // pool refuses.
    static KivStringObject* Create(const VyStringC& text);

    KivString* GetValue() const { return mpValue; }
    KivValue* GetMember(const VyStringC& name) override;

  private:
    KivString* mpValue;
};

// The string methods and length of a string value or string object.
namespace KivStringNatives {
KivValue* GetMember(KivValue* object, const VyStringC& name);
// The string value a string object holds.
KivString* StringObjectValue(KivValue* stringObject);
void ReleaseStatics();
}  // namespace KivStringNatives
