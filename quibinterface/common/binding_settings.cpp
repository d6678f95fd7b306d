/*
 * Holds two switches as plain variables, written and read without a lock by the setters and
 * getters, and both start as false.
 */
#include "quibinterface/common/binding_settings.h"

namespace BindingSettings {
namespace {

bool gUseHashForGameSession = false;
bool gUseRebroadcaster = false;

}  // namespace

void SetUseHashForGameSession(bool on) { gUseHashForGameSession = on; }
bool GetUseHashForGameSession() { return gUseHashForGameSession; }
void SetUseRebroadcaster(bool on) { gUseRebroadcaster = on; }
bool GetUseRebroadcaster() { return gUseRebroadcaster; }

}  // namespace BindingSettings
