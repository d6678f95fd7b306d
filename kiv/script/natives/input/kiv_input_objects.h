// The script objects that read the host's input and stage and exchange
// variables with it: Key (type 16), Mouse (23) and Stage (31) are root
// singletons made at runtime start; LoadVars (27) and Error (32) are made by
// `new`.
#pragma once

#include <cstdint>

#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_object.h"

class KivKey : public KivObject {
  public:
    KivKey() : KivObject(KivVFT_Key, 8) {}
    KivValue* GetMember(const VyStringC& name) override;
};

class KivMouse : public KivObject {
  public:
    KivMouse() : KivObject(KivVFT_Mouse, 8) {}
    KivValue* GetMember(const VyStringC& name) override;
};

class KivStage : public KivObject {
  public:
    KivStage() : KivObject(KivVFT_Stage, 8) {}
    KivValue* GetMember(const VyStringC& name) override;
};

class KivLoadVars : public KivObject {
  public:
    KivLoadVars() : KivObject(KivVFT_LoadVars, 8) {}
    KivValue* GetMember(const VyStringC& name) override;
    bool IsLoaded() const { return mbLoaded; }
    void SetLoaded(bool loaded) { mbLoaded = loaded; }

  private:
    bool mbLoaded = false;
};

class KivError : public KivObject {
  public:
    explicit KivError(const VyStringC& message) : KivObject(KivVFT_Error, 8), mMessage(message), mName("Error") {}
    // `new Error(...)`: the message is the text of the one argument, else "Error".
    static KivError* CreateFromArguments(int32_t count);

    KivValue* GetMember(const VyStringC& name) override;
    bool SetMember(const VyStringC& name, KivValue* value) override;
    const VyStringC& GetMessage() const { return mMessage; }

  private:
    VyStringC mMessage;
    VyStringC mName;
};

namespace KivInputNatives {
// Key codes as Key reports them: 32-126 upper-cased, SWF codes below 20
// through their table (-1 for none), others as they are.
int32_t TranslateKeyCode(int32_t code);
// The load-variables operation: the host's text for `url` (or its null-url
// text when url is null) parsed as name=value pairs joined by '&', both
// unescaped, each value stored as a new string member of `target`.
void LoadVariablesInto(KivValue* target, const char* url);
// Removes every member of `object` except __proto__ and prototype.
void RemoveMembers(KivValue* object);
void ErrorText(const KivValue* value, VyStringC& out);
void ReleaseStatics();
}  // namespace KivInputNatives
