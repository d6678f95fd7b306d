// The text form of a dialog; see text_dialog_presenter.h.
#include "platform/dialog/text/text_dialog_presenter.h"

#include <cstdlib>
#include <cstring>

namespace platform {

// Runs a dialog as an exchange of text lines over two C streams, which it uses but does not close.
// Present prints the whole form, reads one line and turns it into a UserClick or UserSelect, so
// the next printout shows what the procedure made of it. The loop ends when the dialog is marked
// ended or the input runs out.
void TextDialogPresenter::Print(const Dialog& dialog) const {
  const DialogTemplate& t = dialog.GetTemplate();
  std::fprintf(mOut, "== %s ==\n", t.title ? t.title : "");
  for (uint32_t i = 0; i < t.numControls; ++i) {
    const DialogControlTemplate& c = t.controls[i];
    const char* disabled = dialog.IsControlEnabled(c.id) ? "" : " (disabled)";
    switch (c.kind) {
      case DialogControlKind::kComboBox: {
        std::fprintf(mOut, "[%d] %s%s:", c.id, c.caption, disabled);
        const int32_t selected = dialog.ComboGetCurSel(c.id);
        for (int32_t item = 0; item < dialog.ComboGetCount(c.id); ++item)
          std::fprintf(mOut, " %s%d) %s", item == selected ? "*" : "", item, dialog.ComboGetItemText(c.id, item));
        std::fputc('\n', mOut);
        break;
      }
      case DialogControlKind::kCheckBox:
        std::fprintf(mOut, "[%d] [%c] %s%s\n", c.id, dialog.IsButtonChecked(c.id) ? 'x' : ' ', c.caption, disabled);
        break;
      case DialogControlKind::kButton:
        std::fprintf(mOut, "[%d] <%s>%s\n", c.id, c.caption, disabled);
        break;
      case DialogControlKind::kLabel:
        std::fprintf(mOut, "%s\n", c.caption);
        break;
    }
  }
  std::fprintf(mOut, "command (\"<id> <item>\" selects, \"<id>\" clicks, \"esc\"): ");
  // The prompt has no newline, so a line-buffered stream would hold it back.
  std::fflush(mOut);
}

void TextDialogPresenter::Present(Dialog& dialog, WindowHandle) {
  // A line over 127 characters is read in pieces, each taken as a command.
  char line[128];
  while (!dialog.IsEnded()) {
    Print(dialog);
    if (!std::fgets(line, sizeof line, mIn)) {
      std::fputc('\n', mOut);
      dialog.UserClick(1);
      // With no input left, a procedure that ignores the click would keep the loop going, so the
      // dialog is ended with 1.
      if (!dialog.IsEnded()) dialog.EndDialog(1);
      return;
    }
    if (!std::strncmp(line, "esc", 3)) {
      dialog.UserClick(kDialogCancelControl);
      continue;
    }
    char* end = nullptr;
    const long id = std::strtol(line, &end, 10);
    // No leading number: the form is printed again.
    if (end == line) continue;
    char* itemEnd = nullptr;
    // "4 2" selects item 2 of control 4. For "4" no second number is found, itemEnd stays at end,
    // and control 4 is clicked.
    const long item = std::strtol(end, &itemEnd, 10);
    if (itemEnd != end)
      dialog.UserSelect(static_cast<int32_t>(id), static_cast<int32_t>(item));
    else
      dialog.UserClick(static_cast<int32_t>(id));
  }
}

}  // namespace platform
