// The developer options menu's tree: labelled nodes, some of which expand
// into menus (plain or exclusive), toggle, or show a text that a getter
// refreshes. Nodes are never removed from a menu; the root lives as long as
// the library.
#pragma once

#include <cstdint>

namespace Voro {

class BaseOption {
 public:
  static constexpr uint32_t kLabelSize = 64;

  explicit BaseOption(const char* label);
  virtual ~BaseOption() = default;
  BaseOption(const BaseOption&) = delete;
  BaseOption& operator=(const BaseOption&) = delete;

  virtual const char* GetName() { return m_Label; }
  virtual bool CanExpand() { return false; }
  virtual bool IsCheckable() { return false; }
  virtual bool IsExclusive() { return false; }
  virtual bool GetValue() { return false; }
  virtual BaseOption* GetOption(const char* name);
  virtual BaseOption* GetOption(uint32_t index);
  virtual void Reset() {}

  const char* GetLabel() const { return m_Label; }
  void SetLabel(const char* label);

 protected:
  char m_Label[kLabelSize] = {};
};

// A text that its getter writes at each reading.
class LabelOption : public BaseOption {
 public:
  using Getter = int (*)(int user, char* buffer, int size);
  LabelOption(const char* label, Getter getter, int user) : BaseOption(label), m_pGetter(getter), m_User(user) {}
  const char* GetName() override;

 private:
  Getter m_pGetter;
  int m_User;
};

class ToggleOption : public BaseOption {
 public:
  using Callback = void (*)(int user, bool on);
  ToggleOption(const char* label, bool on, Callback callback, int user)
      : BaseOption(label), m_bOn(on), m_pCallback(callback), m_User(user) {}
  bool IsCheckable() override { return true; }
  bool GetValue() override { return m_bOn; }
  // Off, and the callback hears it.
  void Reset() override;
  // Inverts the state; the callback hears the new one.
  void Toggle();
  // Sets the state without telling the callback.
  void SetValue(bool on) { m_bOn = on; }

 private:
  bool m_bOn;
  Callback m_pCallback;
  int m_User;
};

class SubmenuOption : public BaseOption {
 public:
  static constexpr uint32_t kMaxChildren = 20;

  explicit SubmenuOption(const char* label) : BaseOption(label) {}
  ~SubmenuOption() override;
  bool CanExpand() override { return true; }
  BaseOption* GetOption(const char* name) override;
  BaseOption* GetOption(uint32_t index) override;
  // Appended while there are fewer than 20; a further child is not added
  // (and is deleted, since the menu owns its children). True when added.
  bool AddOption(BaseOption* option);
  uint32_t GetCount() const { return m_uCount; }

 protected:
  uint32_t m_uCount = 0;
  BaseOption* m_pChildren[kMaxChildren] = {};
};

// An exclusive menu: selecting entry i tells the callback i, then every
// entry is reset and the chosen one turned on.
class RadioOption : public SubmenuOption {
 public:
  using Callback = void (*)(void* user, int index);
  RadioOption(const char* label, Callback callback, void* user)
      : SubmenuOption(label), m_pCallback(callback), m_pUser(user) {}
  // With an initial list of at most 20 entries.
  RadioOption(const char* label, BaseOption* const* options, uint32_t count, Callback callback, void* user);
  bool IsExclusive() override { return true; }
  void Select(int index);

 private:
  Callback m_pCallback;
  void* m_pUser;
};

// The tree's root, "ROOT".
SubmenuOption& GetRevealRoot();
// The node at the labels `first` then `second` from the root, or null.
BaseOption* FindRevealOption(const char* first, const char* second);

}  // namespace Voro
