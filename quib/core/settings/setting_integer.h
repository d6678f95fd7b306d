// An integer setting: a value chosen from a list of at most m_uMaxCount
// values (the list is allocated on first use from the SDK's default
// strategy). An invalid value is reported and stored all the same.
#pragma once

#include <cstdint>

#include "quib/core/settings/setting.h"

namespace Quib {

class SettingInteger : public Setting {
  public:
    ~SettingInteger() override = default;
    virtual void SetValue(int32_t value) = 0;
    virtual int32_t GetValue() = 0;
    virtual void SetDefault(int32_t value) = 0;
    virtual int32_t GetDefault() = 0;
    virtual void SetValues(uint32_t count, const int32_t* values, int32_t value, int32_t defaultValue) = 0;
    virtual int32_t GetTag() = 0;
    virtual uint32_t GetMaxCount() = 0;
    virtual uint32_t GetCount() = 0;
    virtual int32_t GetValueAt(uint32_t index) = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual bool IsValueValid(int32_t value) = 0;
};

// Checks an integer value; the SDK itself sets none.
class SettingIntegerValidator : public Base {
  public:
    ~SettingIntegerValidator() override = default;
    virtual bool IsValueValid(int32_t value) = 0;
};

class SettingIntegerConcrete final : public SettingInteger {
  public:
    // Made from the default strategy, handed to the collector and added to
    // the setting manager (null when there is none).
    static SettingIntegerConcrete* Create(const char* identifier, uint32_t maxCount, uint32_t count,
                                          const int32_t* values, int32_t value, int32_t defaultValue,
                                          int32_t persistence, int32_t tag);

    SettingIntegerConcrete(const char* identifier, uint32_t maxCount, uint32_t count, const int32_t* values,
                           int32_t value, int32_t defaultValue, int32_t persistence, int32_t tag);
    ~SettingIntegerConcrete() override;

    const char* GetIdentifier() override { return m_Abstract.GetIdentifier(); }
    int32_t GetType() override { return SETTING_TYPE_INTEGER; }
    bool IsEnabled() override { return m_Abstract.IsEnabled(); }
    void Enable() override { m_Abstract.Enable(); }
    void Disable() override { m_Abstract.Disable(); }
    bool IsPersistent() override { return m_Abstract.IsPersistent(); }
    void ResetToDefault() override { SetValue(GetDefault()); }
    void AddObserver(SettingObserver* observer) override { m_Abstract.GetObservers().AddObserver(observer); }
    void RemoveObserver(SettingObserver* observer) override { m_Abstract.GetObservers().RemoveObserver(observer); }

    void SetValue(int32_t value) override;
    int32_t GetValue() override { return m_iValue; }
    void SetDefault(int32_t value) override;
    int32_t GetDefault() override { return m_iDefault; }
    void SetValues(uint32_t count, const int32_t* values, int32_t value, int32_t defaultValue) override;
    int32_t GetTag() override { return m_iTag; }
    uint32_t GetMaxCount() override { return m_uMaxCount; }
    uint32_t GetCount() override { return m_uCount; }
    int32_t GetValueAt(uint32_t index) override;
    void Next() override;
    void Previous() override;
    bool IsValueValid(int32_t value) override;

    void SetValidator(SettingIntegerValidator* validator) { m_pValidator = validator; }
    void Notify(int32_t type) override;

  private:
    // The index of the current value among the first m_uCount, or m_uCount.
    uint32_t CurrentIndex() const;

    SettingAbstract m_Abstract;
    int32_t* m_aValues = nullptr;
    int32_t m_iTag;
    uint32_t m_uMaxCount;
    uint32_t m_uCount = 0;
    int32_t m_iValue = 0;
    int32_t m_iDefault = 0;
    int32_t m_iStoredValue = 0;
    RefPtr<SettingIntegerValidator> m_pValidator;
};

}  // namespace Quib
