// The variable client list.
#include "engine/zod9/mix/variable_clients.h"

#include "engine/zod9/cmn/base/snd_report.h"

namespace Zod9 {
namespace {
// Nothing is allocated: the records belong to the callers and are linked in place, and a run calls
// the newest client first.
SNDCLIENT* gHead = nullptr;
int gCount = 0;
}  // namespace

void SNDI_clientadd(SNDCLIENT* client) {
    if (client == nullptr) {
        SND_REPORT("CListDStack::Push - PUSHED A NULL NODE.\n");
        return;
    }
    ++gCount;
    client->next = gHead;
    client->previous = nullptr;
    if (gHead != nullptr) gHead->previous = client;
    gHead = client;
}

void SNDI_clientremove(SNDCLIENT* client) {
    if (client == nullptr) return;
    --gCount;
    if (gHead == client) gHead = client->next;
    if (client->previous != nullptr) client->previous->next = client->next;
    if (client->next != nullptr) client->next->previous = client->previous;
    client->next = client->previous = nullptr;
}

void SNDI_clientrun() {
    for (SNDCLIENT* c = gHead; c != nullptr;) {
        // A client added from inside a callback goes in at the head, behind the walk, so it is
        // first called on the next run.
        SNDCLIENT* next = c->next;
        if (c->callback != nullptr) c->callback(c->context);
        c = next;
    }
}

int SNDI_clientcount() { return gCount; }

}  // namespace Zod9
