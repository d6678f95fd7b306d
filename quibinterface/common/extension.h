// Extension: the base of the binding half of each SDK extension. Its
// construction registers it with the binding facade and its destruction
// unregisters it; when the facade registers its adaptors it calls Register
// on every extension, which makes the extension's adaptor (a runtime value)
// and hands it with its service to RegisterAdaptor. The host owns the
// extensions; the facade only lists them, so the facade must exist for the
// whole life of every extension.
#pragma once

class BaseOnlineAdaptor;
class QuibServiceBase;

class Extension {
  public:
    Extension();
    // Creates the extension's adaptor and attaches it (RegisterAdaptor).
    virtual void Register() = 0;
    // Detaches it (UnregisterAdaptor).
    virtual void Unregister() = 0;
    virtual ~Extension();

    Extension(const Extension&) = delete;
    Extension& operator=(const Extension&) = delete;

  protected:
    // Pairs the adaptor with the service, then lists it with the facade.
    void RegisterAdaptor(BaseOnlineAdaptor* adaptor, QuibServiceBase* service);
    // Takes the service's adaptor off the facade (and out of the runtime).
    void UnregisterAdaptor(QuibServiceBase* service);
};
