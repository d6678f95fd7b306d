// Variable clients: a counted doubly linked list the 100 Hz service walks on
// every tick. The walk reads a record's next before calling it, so a client
// may remove itself from inside its callback.
#pragma once

namespace Zod9 {

struct SNDCLIENT {
    SNDCLIENT* next;
    SNDCLIENT* previous;
    void (*callback)(void* context);
    void* context;
};

void SNDI_clientadd(SNDCLIENT* client);
void SNDI_clientremove(SNDCLIENT* client);
void SNDI_clientrun();
int SNDI_clientcount();

}  // namespace Zod9
