/*
 * Implements the developer menu's tree, in which submenus own their children and a lookup goes by
 * label or by position. A path lookup starts at the shared root and takes two steps down. State
 * changes go out through callbacks given at construction, while label nodes pull their text in
 * through a getter.
 */
#include "host/screens/reveal_options.h"

#include <cstdio>
#include <cstring>

#include "host/screens/screen_script.h"

namespace Voro {

BaseOption::BaseOption(const char* label) { SetLabel(label); }

// Text beyond 63 characters is cut to leave room for the terminator, and null gives an empty
// label.
void BaseOption::SetLabel(const char* label) { snprintf(m_Label, sizeof m_Label, "%s", label != nullptr ? label : ""); }

BaseOption* BaseOption::GetOption(const char*) {
  VORO_ASSERT_MSG(false, "RevealAdaptor: GetOption(STRING) Not supported for this type.");
  return nullptr;
}

BaseOption* BaseOption::GetOption(uint32_t) {
  VORO_ASSERT_MSG(false, "RevealAdaptor: GetOption(UINT32_t) Not supported for this type.");
  return nullptr;
}

// The getter writes over the label itself, so after a reading GetLabel and the search by name see
// the new text too.
const char* LabelOption::GetName() {
  if (m_pGetter != nullptr) {
    m_pGetter(m_User, m_Label, static_cast<int>(kLabelSize));
    m_Label[kLabelSize - 1] = '\0';
  }
  return m_Label;
}

void ToggleOption::Reset() {
  m_bOn = false;
  if (m_pCallback != nullptr) m_pCallback(m_User, false);
}

void ToggleOption::Toggle() {
  // The flip comes first, so a callback that reads GetValue already finds the new state.
  m_bOn = !m_bOn;
  if (m_pCallback != nullptr) m_pCallback(m_User, m_bOn);
}

SubmenuOption::~SubmenuOption() {
  for (uint32_t i = 0; i < m_uCount; ++i) delete m_pChildren[i];
}

BaseOption* SubmenuOption::GetOption(const char* name) {
  // With duplicate labels the first added wins; a null name matches nothing and ends in the
  // assertion.
  for (uint32_t i = 0; i < m_uCount; ++i)
    if (name != nullptr && strcmp(m_pChildren[i]->GetLabel(), name) == 0) return m_pChildren[i];
  VORO_ASSERT_MSG(false, "RevealAdaptor: Could not find option [%s] in submenu [%s]", name != nullptr ? name : "",
                  m_Label);
  return nullptr;
}

// Past the last child there is none.
BaseOption* SubmenuOption::GetOption(uint32_t index) { return index < m_uCount ? m_pChildren[index] : nullptr; }

bool SubmenuOption::AddOption(BaseOption* option) {
  if (option == nullptr) return false;
  if (m_uCount < kMaxChildren) {
    m_pChildren[m_uCount++] = option;
    return true;
  }
  // After this the caller's pointer is dead: with 20 children present, a 21st is deleted here.
  delete option;
  return false;
}

RadioOption::RadioOption(const char* label, BaseOption* const* options, uint32_t count, Callback callback, void* user)
    : SubmenuOption(label), m_pCallback(callback), m_pUser(user) {
  // The entries pass to the menu but the array stays the caller's; a null array gives an empty
  // menu whatever the count.
  for (uint32_t i = 0; i < count && options != nullptr; ++i) AddOption(options[i]);
}

void RadioOption::Select(int index) {
  if (m_pCallback != nullptr) m_pCallback(m_pUser, index);
  for (uint32_t i = 0; i < m_uCount; ++i) m_pChildren[i]->Reset();
}

SubmenuOption& GetRevealRoot() {
  static SubmenuOption root("ROOT");
  return root;
}

BaseOption* FindRevealOption(const char* first, const char* second) {
  BaseOption* menu = GetRevealRoot().GetOption(first);
  // A leaf is stopped here because its own GetOption would assert.
  return menu != nullptr && menu->CanExpand() ? menu->GetOption(second) : nullptr;
}

}  // namespace Voro
