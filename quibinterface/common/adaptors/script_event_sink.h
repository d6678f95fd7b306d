// The seam of the script event path: an adaptor hands every event to the one
// installed sink, which delivers it to the scripts' "processEventCallback".
// The binding facade implements the sink and installs itself for its life,
// so the adaptors never depend on the facade. Game's thread only.
#pragma once

class IScriptEventSink {
  public:
    // All four are zero-terminated texts; the identifier is already decimal.
    virtual void CallScriptEvent(const char* adaptorName, const char* eventName, const char* parameter,
                                 const char* identifier) = 0;

  protected:
    ~IScriptEventSink() = default;
};

// Null uninstalls.
void SetScriptEventSink(IScriptEventSink* sink);
IScriptEventSink* GetScriptEventSink();
