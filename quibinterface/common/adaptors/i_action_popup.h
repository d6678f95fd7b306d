// IActionPopup: the actions the local user may apply to another user (add
// or block a friend, ...), for the action pop-up of the screens.
#pragma once

#include <cstdint>

#include "quibinterface/common/adaptors/quib_service_base.h"

class ISetDataCollectionVector;

class IActionPopup : public QuibServiceBase {
  public:
    // The user whose actions are offered (null gives ""), and the action
    // context handed to that user before the list is built.
    virtual void Initialize(const char* userName, uint8_t actionContext) = 0;
    // One record per action: "ID" and "label" (the action's name), "enabled".
    virtual void GetActions(ISetDataCollectionVector* actions) = 0;
    // Starts the action of that name; the outcome arrives as an event.
    virtual void ExecuteAction(const char* actionName) = 0;
};
