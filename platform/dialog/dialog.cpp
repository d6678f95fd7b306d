// The dialog's controls and the modal run.
#include "platform/dialog/dialog.h"

namespace platform {
namespace {

// Keeps the state of a dialog's controls and runs the dialog through the one presenter installed
// for the program. RunModalDialog builds the Dialog, lets the procedure fill it through Open, then
// hands it to the presenter. The presenter reports the user's acts through UserSelect and
// UserClick, which change the control first and then call the procedure, until that calls
// EndDialog. The presenter is held as a plain pointer and must stay alive while it is installed.
DialogPresenter* gInstalledPresenter = nullptr;

}  // namespace

// The template is kept by reference and must outlive the dialog. The list of controls does not
// grow after this, so pointers from Find stay valid while the procedure runs.
Dialog::Dialog(const DialogTemplate& dialogTemplate, DialogProc procedure, void* context)
    : mTemplate(dialogTemplate), mProcedure(procedure), mContext(context) {
  for (uint32_t i = 0; i < dialogTemplate.numControls; ++i)
    mControls.push_back(Control{dialogTemplate.controls[i].id, dialogTemplate.controls[i].kind});
}

Dialog::Control* Dialog::Find(int32_t id, DialogControlKind kind) {
  for (Control& c : mControls)
    if (c.id == id) return c.kind == kind ? &c : nullptr;
  return nullptr;
}

const Dialog::Control* Dialog::Find(int32_t id, DialogControlKind kind) const {
  return const_cast<Dialog*>(this)->Find(id, kind);
}

void Dialog::ComboResetContent(int32_t id) {
  if (Control* c = Find(id, DialogControlKind::kComboBox)) {
    c->items.clear();
    // The old index would point at an item that is gone.
    c->selection = -1;
  }
}

// The text is copied, with null stored as empty. The selection does not move, so a first item is
// not selected by being added.
int32_t Dialog::ComboAddString(int32_t id, const char* text, intptr_t data) {
  Control* c = Find(id, DialogControlKind::kComboBox);
  if (!c) return -1;
  c->items.push_back(Item{text ? text : "", data});
  return static_cast<int32_t>(c->items.size()) - 1;
}

bool Dialog::ComboSetCurSel(int32_t id, int32_t index) {
  Control* c = Find(id, DialogControlKind::kComboBox);
  // -1 is allowed and clears the selection; a refused index leaves the old one.
  if (!c || index < -1 || index >= static_cast<int32_t>(c->items.size())) return false;
  c->selection = index;
  return true;
}

int32_t Dialog::ComboGetCurSel(int32_t id) const {
  const Control* c = Find(id, DialogControlKind::kComboBox);
  return c ? c->selection : -1;
}

int32_t Dialog::ComboGetCount(int32_t id) const {
  const Control* c = Find(id, DialogControlKind::kComboBox);
  return c ? static_cast<int32_t>(c->items.size()) : 0;
}

intptr_t Dialog::ComboGetItemData(int32_t id, int32_t index) const {
  const Control* c = Find(id, DialogControlKind::kComboBox);
  // An item whose own data is -1 looks the same as no item.
  if (!c || index < 0 || index >= static_cast<int32_t>(c->items.size())) return -1;
  return c->items[static_cast<size_t>(index)].data;
}

const char* Dialog::ComboGetItemText(int32_t id, int32_t index) const {
  const Control* c = Find(id, DialogControlKind::kComboBox);
  if (!c || index < 0 || index >= static_cast<int32_t>(c->items.size())) return "";
  // The pointer leads into the item's string, so adding items or resetting the box can end its
  // life.
  return c->items[static_cast<size_t>(index)].text.c_str();
}

void Dialog::CheckButton(int32_t id, bool checked) {
  if (Control* c = Find(id, DialogControlKind::kCheckBox)) c->checked = checked;
}

bool Dialog::IsButtonChecked(int32_t id) const {
  const Control* c = Find(id, DialogControlKind::kCheckBox);
  return c && c->checked;
}

void Dialog::EnableControl(int32_t id, bool enabled) {
  for (Control& c : mControls)
    if (c.id == id) c.enabled = enabled;
}

bool Dialog::IsControlEnabled(int32_t id) const {
  for (const Control& c : mControls)
    if (c.id == id) return c.enabled;
  return false;
}

// Only records the end; the presenter's loop has to look at IsEnded. A later call replaces the
// result.
void Dialog::EndDialog(intptr_t result) {
  mEnded = true;
  mResult = result;
}

intptr_t Dialog::Open() { return mProcedure(*this, DialogEvent::kInit, 0, 0); }

intptr_t Dialog::UserSelect(int32_t id, int32_t index) {
  Control* c = Find(id, DialogControlKind::kComboBox);
  // ComboSetCurSel comes last so that a disabled box keeps its selection.
  if (!c || !c->enabled || !ComboSetCurSel(id, index)) return 0;
  return mProcedure(*this, DialogEvent::kCommand, id, kDialogNotifySelectionChange);
}

intptr_t Dialog::UserClick(int32_t id) {
  for (Control& c : mControls) {
    if (c.id != id) continue;
    if (!c.enabled || c.kind == DialogControlKind::kComboBox || c.kind == DialogControlKind::kLabel) return 0;
    // Flipped before the call, so the procedure reads the new state.
    if (c.kind == DialogControlKind::kCheckBox) c.checked = !c.checked;
    return mProcedure(*this, DialogEvent::kCommand, id, kDialogNotifyClicked);
  }
  return 0;
}

void SetDialogPresenter(DialogPresenter* presenter) { gInstalledPresenter = presenter; }

DialogPresenter* GetDialogPresenter() { return gInstalledPresenter; }

intptr_t RunModalDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc procedure,
                        void* context) {
  DialogPresenter* presenter = GetDialogPresenter();
  if (!presenter || !procedure) return -1;
  Dialog dialog(dialogTemplate, procedure, context);
  dialog.Open();
  // A procedure may end the dialog during kInit, and then nothing is shown. A presenter that
  // returns without an end leaves the result at 0.
  if (!dialog.IsEnded()) presenter->Present(dialog, owner);
  return dialog.GetResult();
}

}  // namespace platform
