// A text setting: current, default and last stored text in one block of
// 3 x (capacity + 1) bytes from the SDK's default strategy. Texts that do
// not fit are reported and cut; setting a value does not consult the
// validator (IsValueValid does).
#pragma once

#include <cstdint>

#include "quib/core/settings/setting.h"
#include "quib/core/text/string_concrete.h"

namespace Quib {

class SettingString : public Setting {
  public:
    ~SettingString() override = default;
    virtual const char* GetValue() = 0;
    virtual void SetValue(const char* value) = 0;
    virtual uint32_t GetMaxLength() = 0;
    virtual int32_t GetTag() = 0;
    virtual const char* GetDefault() = 0;
    virtual void SetDefault(const char* value) = 0;
    virtual bool IsValueValid(const char* value) = 0;
};

class SettingStringConcrete final : public SettingString {
  public:
    static SettingStringConcrete* Create(const char* identifier, uint32_t capacity, uint32_t maxLength,
                                         const char* defaultText, int32_t persistence, int32_t tag);
    // Capacity and maximum length in one.
    static SettingStringConcrete* Create(const char* identifier, uint32_t capacity, const char* defaultText,
                                         int32_t persistence, int32_t tag);

    SettingStringConcrete(const char* identifier, uint32_t capacity, uint32_t maxLength, const char* defaultText,
                          int32_t persistence, int32_t tag);
    ~SettingStringConcrete() override;

    const char* GetIdentifier() override { return m_Abstract.GetIdentifier(); }
    int32_t GetType() override { return SETTING_TYPE_STRING; }
    bool IsEnabled() override { return m_Abstract.IsEnabled(); }
    void Enable() override { m_Abstract.Enable(); }
    void Disable() override { m_Abstract.Disable(); }
    bool IsPersistent() override { return m_Abstract.IsPersistent(); }
    void ResetToDefault() override;
    void AddObserver(SettingObserver* observer) override { m_Abstract.GetObservers().AddObserver(observer); }
    void RemoveObserver(SettingObserver* observer) override { m_Abstract.GetObservers().RemoveObserver(observer); }

    const char* GetValue() override { return m_Value.GetString(); }
    void SetValue(const char* value) override;
    uint32_t GetMaxLength() override { return m_uMaxLength; }
    int32_t GetTag() override { return m_iTag; }
    const char* GetDefault() override { return m_Default.GetString(); }
    void SetDefault(const char* value) override;
    bool IsValueValid(const char* value) override;

    void SetValidator(SettingValidator* validator) { m_pValidator = validator; }
    void Notify(int32_t type) override;

  private:
    static char* AllocateBlock(uint32_t capacity);

    SettingAbstract m_Abstract;
    char* m_pBlock;
    StringConcrete m_Value;
    StringConcrete m_Default;
    StringConcrete m_Stored;
    uint32_t m_uMaxLength;
    int32_t m_iTag;
    RefPtr<SettingValidator> m_pValidator;
};

// The e-mail address check: empty is valid; otherwise 5 to maxLength
// characters with one at sign, a dot after it, and no dot or at sign at
// either end, next to each other or doubled; a plus sign only before the at
// sign.
class EmailValidator final : public SettingValidator {
  public:
    explicit EmailValidator(uint32_t maxLength) : m_uMaxLength(maxLength) {}
    bool IsValueValid(const char* value) override;

  private:
    uint32_t m_uMaxLength;
};

}  // namespace Quib
