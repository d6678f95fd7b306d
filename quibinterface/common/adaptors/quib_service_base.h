// QuibServiceBase: the base of every binding service. A service is paired
// with one adaptor, a runtime value that the service holds with a reference
// and as a garbage-collection root from SetAdaptor until ClearAdaptor, so the
// adaptor outlives its unregistrations. A service reports to the scripts by
// sending events through its adaptor, with the identifier -1 unless a
// service says otherwise.
//
// Every service interface (IActionPopup, ILogin, ...) derives from this
// class, adds only abstract operations behind these, and its first added
// operation is always Initialize (the script method "InitializeAdaptor").
// Game's thread only.
#pragma once

#include <cstdint>

class BaseOnlineAdaptor;

class QuibServiceBase {
  public:
    QuibServiceBase() = default;
    // Clears the adaptor.
    virtual ~QuibServiceBase();

    // Sets the callback identifier to -1, stores the adaptor and holds it
    // (one reference, root count 1). A held adaptor is released first.
    virtual void SetAdaptor(BaseOnlineAdaptor* adaptor);
    // Clears the field first, then releases the adaptor.
    virtual void ClearAdaptor();
    virtual void SetCallbackId(int32_t identifier);
    virtual void Terminate() = 0;
    virtual BaseOnlineAdaptor* GetAdaptor();

    int32_t GetCallbackId() const { return m_iCallbackId; }

    QuibServiceBase(const QuibServiceBase&) = delete;
    QuibServiceBase& operator=(const QuibServiceBase&) = delete;

  protected:
    // Sends through the adaptor with the identifier -1; nothing without one.
    void SendEvent(const char* eventName, const char* parameter = "");
    // The same with the callback identifier.
    void SendEventWithCallbackId(const char* eventName, const char* parameter = "");

  private:
    BaseOnlineAdaptor* m_pAdaptor = nullptr;
    int32_t m_iCallbackId = -1;
};
