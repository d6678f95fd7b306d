// IOnlineSettings: what the online settings adaptor's script methods ask of
// the online settings service: the SDK's settings by name and the news
// ticker's filter options.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class IGetDataValue;
class ISetDataValue;
class IGetStringVector;
class ISetDataCollectionVector;

class IOnlineSettings : public QuibServiceBase {
  public:
    ~IOnlineSettings() override = default;

    virtual void Initialize() = 0;
    // A text setting takes a text, any other an integer.
    virtual void SetValue(const char* name, IGetDataValue* value) = 0;
    virtual void GetValue(const char* name, ISetDataValue* out) = 0;
    virtual void Save() = 0;
    // Whether the settings differ from those at Initialize.
    virtual bool NeedSave() = 0;
    virtual void RestoreDefaultValues(IGetStringVector* names) = 0;
    virtual void RestorePrevious() = 0;
    virtual bool IsValueValid(const char* name, IGetDataValue* value) = 0;
    virtual bool IsEnabled(const char* name) = 0;
    virtual bool IsDefault(const char* name) = 0;
    virtual bool AreTickerFilterOptionsAvailable() = 0;
    virtual void GetTickerFilterOptions(ISetDataCollectionVector* out) = 0;
    virtual void SetFilterOption(int32_t option) = 0;
    virtual void ClearFilterOption(int32_t option) = 0;
    virtual bool IsFilterOptionSet(int32_t option) = 0;
    virtual void AddSettingObserver(const char* name) = 0;
    virtual void RemoveSettingObserver(const char* name) = 0;
    virtual bool CanDisplayTelemetryToggle() = 0;
};
