// Feeds arbitrary bytes to the web-offer interpreter as a server script: runs
// it in a small buffer, builds every screen record of each command it reaches,
// reads the lists and resources it names, and presses buttons picked by the
// input until the script ends or a step budget runs out. Every record text
// must come back terminated inside its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pellnet/webofferapi.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using zqfuzz::Check;

void CheckTerminated(const uint8_t* record, size_t offset, size_t size) {
    Check(memchr(record + offset, 0, size) != nullptr);
}

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void BuildRecords(WebOfferRefT* offer) {
    static uint8_t record[WEBOFFER_ARTICLES_SIZE];
    WebOfferGetAlert(offer, record);
    CheckTerminated(record, 0, 64);
    CheckTerminated(record, 96, 1024);
    for (int i = 0; i < 4; ++i) CheckTerminated(record, 1124 + 45 * i + 1, 40);
    WebOfferGetBusy(offer, record);
    WebOfferGetMenu(offer, record);
    WebOfferGetArticles(offer, record);
    for (int i = 0; i < 16; ++i) CheckTerminated(record, 64 + 612 * i + 96, 4);
    WebOfferGetMedia(offer, record);
    WebOfferGetStory(offer, record);
    WebOfferGetPromo(offer, record);
    WebOfferGetCredit(offer, record);
    char item[8];
    for (int32_t i = 0; i < 4; ++i) {
        WebOfferParamList(offer, item, sizeof item, ReadU32(record + 1852), i);
        WebOfferParamList(offer, item, sizeof item, ReadU32(record + 2008), i);
    }
    WebOfferGetForm(offer, record);
    for (int f = 0; f < 16; ++f) {
        CheckTerminated(record, 1088 + 208 * f + 68, 128);
        WebOfferParamList(offer, item, sizeof item, ReadU32(record + 1088 + 208 * f + 64), 0);
    }
    if (const char* news = WebOfferGetNews(offer, record)) Check(strlen(news) < 64 * 1024);
    WebOfferResourceT resource;
    WebOfferResource(offer, &resource, "a");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte steers the buttons; the rest is the script.
    const uint8_t steer = data[0];
    std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint8_t> buffer(48 * 1024);
    WebOfferRefT* offer = WebOfferCreate(buffer.data(), int32_t(buffer.size()));
    Check(offer != nullptr);
    WebOfferExecute(offer, script.c_str());
    for (int step = 0; step < 16 && WebOfferCommand(offer) != nullptr; ++step) {
        BuildRecords(offer);
        WebOfferAction(offer, uint32_t((steer >> (step % 8)) % 5));
    }
    WebOfferResultData(offer, nullptr, 0);
    WebOfferDestroy(offer);
    return 0;
}
