// The host's side of the debug manager: its configuration text and its log
// file. Reached through the game facade.
#pragma once

namespace Quib {

class DebugManagerStrategy {
  public:
    // `value` is the debug manager's caller's, handed on unchanged.
    virtual bool OpenLogFile(const char* value) = 0;
    virtual void CloseLogFile() = 0;
    // The host appends the line end.
    virtual void WriteLogLine(const char* text) = 0;
    // The tag-field configuration text, read again first when `reload` is 1.
    // The text stays the strategy's and is always terminated.
    virtual const char* GetConfiguration(int reload) = 0;
    virtual ~DebugManagerStrategy() = default;
};

}  // namespace Quib
