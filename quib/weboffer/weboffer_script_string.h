// A text of a script-information entry: a constant default that is never
// owned, and an optional override copied into the web-offer heap.
#pragma once

#include "quib/core/debug/debug_client.h"

namespace Quib {

class WebOfferScriptString {
  public:
    explicit WebOfferScriptString(const char* defaultText = "");
    ~WebOfferScriptString();

    // The override when set, else the default.
    const char* GetValue() const;
    const char* GetDefault() const;
    // Null removes the override.
    void SetOverride(const char* text);
    void SetDefault(const char* text) { m_pConstDefaultString = text; }
    void Dump();

    WebOfferScriptString(const WebOfferScriptString&) = delete;
    WebOfferScriptString& operator=(const WebOfferScriptString&) = delete;

  private:
    DebugClient m_Debug{"WebOfferModule"};
    const char* m_pConstDefaultString;
    char* m_pOverrideString = nullptr;
};

}  // namespace Quib
