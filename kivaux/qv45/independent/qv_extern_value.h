// A named runtime value the host publishes to every movie's scripts as a
// global variable ("gPlatform", "gLanguage"). The name is kept in a 128-byte
// buffer (at most 127 characters); the value is held with one reference.
#pragma once

#include <cstddef>

#include "kivaux/core/host_interfaces.h"

namespace Vy::kivaux::runtime {

class QvExternValue final : public IExternValue {
  public:
    // Holds the runtime's undefined value.
    explicit QvExternValue(const char* name);
    QvExternValue(KivValue* value, const char* name);
    ~QvExternValue() override;
    QvExternValue(const QvExternValue&) = delete;
    QvExternValue& operator=(const QvExternValue&) = delete;

    KivValue* GetValue() override { return mpValue; }
    // Takes a reference on the new value and releases the one held before.
    void SetValue(KivValue* value) override;
    const char* GetName() const override { return mpName; }

  private:
    static constexpr size_t kNameSize = 128;
    char* mpName = nullptr;
    KivValue* mpValue = nullptr;
};

}  // namespace Vy::kivaux::runtime
