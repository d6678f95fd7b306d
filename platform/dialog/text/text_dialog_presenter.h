// The text form of a dialog, a test tool: its controls printed one a line,
// commands read one a line from a terminal or a piped script. Programs get
// it through the test tools' entry (host/shell/testtools); the shipped
// library has no presenter and so shows no dialog.
#pragma once

#include <cstdio>

#include "platform/dialog/dialog.h"

namespace platform {

// Prints the controls and reads one command a line: "<id> <item>" selects an
// item of a combo box, "<id>" clicks a button or check box, "esc" acts on the
// cancel control; the end of the input clicks button 1.
class TextDialogPresenter final : public DialogPresenter {
 public:
  TextDialogPresenter(FILE* in, FILE* out) : mIn(in), mOut(out) {}
  void Present(Dialog& dialog, WindowHandle owner) override;

 private:
  void Print(const Dialog& dialog) const;
  FILE* mIn;
  FILE* mOut;
};

}  // namespace platform
