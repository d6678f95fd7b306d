// Modal dialogs: a template of numbered controls (combo boxes, check boxes,
// push buttons), a procedure that fills them when the dialog opens and
// reacts to commands, and a presenter that shows the dialog and turns the
// user's choices into commands until the procedure ends it.
//
// The procedure never sees how the dialog is shown; tests drive a Dialog
// directly. A dialog can be shown only when a program has installed a
// presenter (the test tools' text form, platform/dialog/text, is the one
// there is). Without one RunModalDialog answers -1, as for a dialog whose
// resource is missing. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform {

enum class DialogControlKind : uint32_t { kComboBox, kCheckBox, kButton, kLabel };

struct DialogControlTemplate {
  int32_t id;
  DialogControlKind kind;
  const char* caption;
};

struct DialogTemplate {
  const char* title;
  const DialogControlTemplate* controls;
  uint32_t numControls;
};

// Command notifications, with Win32's values.
constexpr int32_t kDialogNotifyClicked = 0;          // a button or check box was clicked
constexpr int32_t kDialogNotifySelectionChange = 1;  // a combo box selection changed

// The control a presenter's Escape acts on.
constexpr int32_t kDialogCancelControl = 2;

class Dialog;

enum class DialogEvent : uint32_t { kInit, kCommand };
using DialogProc = intptr_t (*)(Dialog& dialog, DialogEvent event, int32_t control, int32_t notification);

class Dialog {
 public:
  Dialog(const DialogTemplate& dialogTemplate, DialogProc procedure, void* context);

  const DialogTemplate& GetTemplate() const { return mTemplate; }
  void* GetContext() const { return mContext; }

  // The procedure's side. Operations on an id the template lacks fail.
  void ComboResetContent(int32_t id);
  // Appends an item; its index, or -1.
  int32_t ComboAddString(int32_t id, const char* text, intptr_t data);
  bool ComboSetCurSel(int32_t id, int32_t index);
  int32_t ComboGetCurSel(int32_t id) const;  // -1: none
  int32_t ComboGetCount(int32_t id) const;
  intptr_t ComboGetItemData(int32_t id, int32_t index) const;  // -1 for no item
  const char* ComboGetItemText(int32_t id, int32_t index) const;
  void CheckButton(int32_t id, bool checked);
  bool IsButtonChecked(int32_t id) const;
  void EnableControl(int32_t id, bool enabled);
  bool IsControlEnabled(int32_t id) const;
  void SetFocus(int32_t id) { mFocus = id; }
  int32_t GetFocus() const { return mFocus; }
  void EndDialog(intptr_t result);
  bool IsEnded() const { return mEnded; }
  intptr_t GetResult() const { return mResult; }

  // The user's side, as a presenter reports it; a disabled or unknown
  // control ignores the user. Each returns the procedure's answer, 0 when
  // ignored.
  intptr_t Open();
  intptr_t UserSelect(int32_t id, int32_t index);
  intptr_t UserClick(int32_t id);

 private:
  struct Item {
    std::string text;
    intptr_t data;
  };
  struct Control {
    int32_t id;
    DialogControlKind kind;
    bool enabled = true;
    bool checked = false;
    int32_t selection = -1;
    std::vector<Item> items;
  };
  Control* Find(int32_t id, DialogControlKind kind);
  const Control* Find(int32_t id, DialogControlKind kind) const;

  const DialogTemplate& mTemplate;
  DialogProc mProcedure;
  void* mContext;
  std::vector<Control> mControls;
  int32_t mFocus = 0;
  bool mEnded = false;
  intptr_t mResult = 0;
};

class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // Shows an opened dialog modally over `owner` until it is ended.
  virtual void Present(Dialog& dialog, WindowHandle owner) = 0;
};

// Installs the program's presenter (null: none, so no dialog shows).
void SetDialogPresenter(DialogPresenter* presenter);
DialogPresenter* GetDialogPresenter();

// Opens the dialog, lets the presenter run it and returns the result it was
// ended with; -1 when no presenter can show it.
intptr_t RunModalDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc procedure,
                        void* context);

}  // namespace platform
