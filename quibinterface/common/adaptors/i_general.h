// IGeneral: the SDK-wide facts the screens need (server configuration,
// server translation of texts, the local user's name) and the SDK-wide
// happenings they hear as events (disconnection, network activity,
// suspension, the HUD).
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class IGetStringVector;
class ISetDataValue;

class IGeneral : public QuibServiceBase {
  public:
    virtual void Initialize() = 0;
    // The configuration text (at most 255 characters) or number of the key,
    // or the default, as the writer's single value.
    virtual void GetServerConfigString(const char* key, const char* defaultText, ISetDataValue* out) = 0;
    virtual void GetServerConfigNumber(const char* key, int32_t defaultValue, ISetDataValue* out) = 0;
    // Starts a server translation of the texts; the outcome is an event.
    virtual void ServerLocalizeText(IGetStringVector* texts, const char* language, int32_t dictionarySize) = 0;
    // The translation of `text` (at most 1023 characters) or the default;
    // nothing is written without results.
    virtual void GetServerLocalizeTextResults(const char* text, const char* defaultText, ISetDataValue* out) = 0;
    virtual void ClearServerLocalizeTextResults() = 0;
    // The local user's name, or "".
    virtual const char* GetLocalUserName() = 0;
    virtual bool IsSameUser(const char* name1, const char* name2) = 0;
    virtual void ShowPlayerReview(const char* userName) = 0;
};
