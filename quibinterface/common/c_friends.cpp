/*
 * Copies the names from the messenger's friends list into the script's string vector. Without the
 * SDK the vector is left alone, whereas without a messenger or list it is set to zero entries.
 */
#include "quibinterface/common/c_friends.h"

#include "quib/core/facade/facade.h"
#include "quib/social/messenger.h"
#include "quib/users/user.h"
#include "quibinterface/trell_api_helper/data_collections.h"

void CFriends::GetFriendsList(ISetStringVector* names) {
    if (names == nullptr || !Quib::Facade::IsQuibAvailable()) return;
    auto* messenger = static_cast<Quib::MessengerConcrete*>(Quib::Facade::GetInstance()->GetMessenger());
    Quib::List<Quib::User>* friends = messenger != nullptr ? messenger->GetFriendsList() : nullptr;
    const uint32_t count = friends != nullptr ? friends->GetNumberOfElements() : 0;
    // The size is set before the names, and also for a count of 0, which empties the vector.
    names->SetNumEntries(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) names->SetString(static_cast<int32_t>(i), friends->GetElementAt(i)->GetName());
}
