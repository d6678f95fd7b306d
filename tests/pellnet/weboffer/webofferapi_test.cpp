// The web-offer interpreter: sections and GOTOs, exit codes, telemetry
// fields, resources, the bounds of its buffer, and transfers against the test
// HTTP server (a fetched script replaces the running one at "$home").
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/http_fixture.h"
#include "pellnet/webofferapi.h"

namespace {

// Scripts run in an offer that works inside a caller's buffer, and the tests judge it by the
// command it leaves current, or by the exit code once none is left. Loading a script makes its
// first screen current, and pressing a button follows that button's GOTO to another section, back
// home or to an exit. A web transfer takes two more steps in a fixed order: it is started on a
// current http command, then polled until the result is no longer 0, and the outcome picks the
// next section. The timeout test swaps in a clock of its own and takes it out again.
uint32_t Code(const uint8_t* command) {
    // The command is a 32-bit number stored low byte first, so the letters of "alrt" lie reversed
    // in memory. The top byte is made unsigned before its shift, since a set high bit would not
    // fit a signed int. No command reads as 0.
    return command == nullptr ? 0 : command[0] | command[1] << 8 | command[2] << 16 | uint32_t(command[3]) << 24;
}

class WebOfferApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sized once, before its address is handed over: a later resize could move the storage and
        // leave the offer with a stale address.
        buffer.resize(128 * 1024);
        offer = WebOfferCreate(buffer.data(), int32_t(buffer.size()));
        // A fatal failure in SetUp keeps the test body from running, so no test works on a null
        // offer.
        ASSERT_NE(offer, nullptr);
    }
    void TearDown() override { WebOfferDestroy(offer); }

    uint32_t Current() { return Code(WebOfferCommand(offer)); }
    // The title is the text at the very start of the alert record, read up to its terminating
    // zero.
    std::string AlertTitle() {
        uint8_t record[WEBOFFER_ALERT_SIZE];
        WebOfferGetAlert(offer, record);
        return reinterpret_cast<const char*>(record);
    }
    // Polls the transfer until it ends, for at most two seconds.
    int32_t Transfer() {
        for (int i = 0; i < 400; ++i) {
            const int32_t result = WebOfferHttpComplete(offer);
            // 0 means still under way. Any other value ends the polling: 1 for a fetched file, an
            // error code otherwise.
            if (result != 0) return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Still 0 after 400 polls, which matches none of the expected results, so a stuck transfer
        // fails its test and does not hang it.
        return 0;
    }

    std::vector<uint8_t> buffer;
    WebOfferRefT* offer = nullptr;
};

// The unnamed first section is home and NEXT is reached by its label. The exit number is 'abrt'
// with its first letter in the high byte: 0x61627274 is 1633841780. Sections open with two percent
// signs here and with one in the other scripts; both forms are read.
const char kTwoScreens[] =
    "%%{\n CMD=alrt TITLE=first BTN1=QUIB_OK BTN1-GOTO=NEXT BTN2=QUIB_CANCEL BTN2-GOTO=\"$exit=1633841780\"\n%%}\n"
    "%%{NEXT\n CMD=menu TITLE=second TELE=WEBOEXITServerError BTN1=again BTN1-GOTO=$home BTN2=done "
    "BTN2-GOTO=$exit=0 BTN3=lost BTN3-GOTO=NOWHERE\n %%}\n";

TEST_F(WebOfferApiTest, ButtonsFollowTheirGotos) {
    ASSERT_EQ(WebOfferExecute(offer, kTwoScreens), 0);
    EXPECT_EQ(Current(), PELL_FOURCC('a', 'l', 'r', 't'));
    EXPECT_EQ(AlertTitle(), "first");
    EXPECT_EQ(WebOfferAction(offer, 3), WEBOFFER_ERR_NONE);  // no third button: nothing moves
    EXPECT_EQ(WebOfferAction(offer, 1), 0);
    EXPECT_EQ(Current(), PELL_FOURCC('m', 'e', 'n', 'u'));
    EXPECT_EQ(AlertTitle(), "");  // the alert record of a menu is empty
    EXPECT_EQ(WebOfferAction(offer, 1), 0);
    EXPECT_EQ(Current(), PELL_FOURCC('a', 'l', 'r', 't'));
    // While a screen is still current there is no exit code yet, and the result reads as 0.
    EXPECT_EQ(WebOfferResultData(offer, nullptr, 0), 0);
    EXPECT_EQ(WebOfferAction(offer, 2), 0);
    EXPECT_EQ(WebOfferCommand(offer), nullptr);
    EXPECT_EQ(WebOfferResultData(offer, nullptr, 0), int32_t(PELL_FOURCC('a', 'b', 'r', 't')));
    // After the exit no screen is left whose button could be pressed.
    EXPECT_EQ(WebOfferAction(offer, 1), WEBOFFER_ERR_NONE);
}

TEST_F(WebOfferApiTest, ScriptsThatCannotRunEndWithFail) {
    const int32_t fail = int32_t(PELL_FOURCC('f', 'a', 'i', 'l'));
    struct Case {
        const char* script;
        int32_t exitCode;
    } cases[] = {
        {"no sections at all", fail},
        {"%{\n TITLE=x\n%}", fail},                        // no command
        {"%{\n CMD=toolong\n%}", fail},                    // not four characters
        {"%{\n CMD=alrt BTN1-GOTO=NOWHERE\n%}", fail},     // unknown label
        {"%{\n CMD=alrt BTN1-GOTO=$exit\n%}", 0},
        {"%{\n CMD=alrt BTN1-GOTO=$exit=-5\n", -5},        // an unclosed last section runs to the end
    };
    // One offer runs all the cases in turn, so each script must also replace the end state and
    // exit code of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        WebOfferExecute(offer, c.script);
        // Pressed for every script, even one that never showed a screen. The return values are
        // left out because only the end state counts here.
        WebOfferAction(offer, 1);
        EXPECT_EQ(WebOfferCommand(offer), nullptr);
        EXPECT_EQ(WebOfferResultData(offer, nullptr, 0), c.exitCode);
    }
}

TEST_F(WebOfferApiTest, TelemetryFieldsAreSplitIntoTheCommandRecord) {
    WebOfferExecute(offer, kTwoScreens);
    // Only the second screen has a TELE field, so the script has to be moved there first.
    WebOfferAction(offer, 1);
    const uint8_t* command = WebOfferCommand(offer);
    ASSERT_NE(command, nullptr);
    // WEBOEXITServerError splits by position: four letters of module, four of group, and the rest
    // as text.
    EXPECT_EQ(Code(command + WEBOFFER_COMMAND_TELE_MODULE), PELL_FOURCC('W', 'E', 'B', 'O'));
    EXPECT_EQ(Code(command + WEBOFFER_COMMAND_TELE_GROUP), PELL_FOURCC('E', 'X', 'I', 'T'));
    EXPECT_STREQ(reinterpret_cast<const char*>(command + WEBOFFER_COMMAND_TELE_TEXT), "ServerError");
}

TEST_F(WebOfferApiTest, ResourcesAreRecognisedByTheirFirstBytes) {
    std::string script = "%{\n CMD=alrt\n%}\n";
    const struct {
        const char* name;
        // The binary samples give their length outright, so the bytes are taken by count and not
        // as zero-terminated text.
        std::string bytes;
        uint32_t type;
    } resources[] = {{"a.jpg", std::string("\xFF\xD8\xFF\xE0rest", 8), PELL_FOURCC('J', 'P', 'E', 'G')},
                     {"b.gif", "GIF89a..", PELL_FOURCC('G', 'I', 'F', '8')},
                     {"c.png", std::string("\x89PNG\r\n\x1a\n", 8), PELL_FOURCC('P', 'N', 'G', '0')},
                     {"d.bin", "plain", 0}};
    for (const auto& r : resources) {
        char field[256] = "";
        // Raw image bytes cannot stand in a script as they are; the tag-field encoder turns them
        // into a text field first. A result of 0 or less would leave nothing to append.
        ASSERT_GT(TagFieldSetBinary(field, sizeof field, "DATA", r.bytes.data(), int32_t(r.bytes.size())), 0);
        script += std::string("%{@") + r.name + "\n " + field + "\n%}\n";
    }
    WebOfferExecute(offer, script.c_str());
    for (const auto& r : resources) {
        SCOPED_TRACE(r.name);
        WebOfferResourceT resource;
        // An unknown type is not a missing resource: d.bin gives type 0 and still its five bytes,
        // while an absent name gives a null pData.
        EXPECT_EQ(WebOfferResource(offer, &resource, r.name), int32_t(r.type));
        // Checked fatally, because the comparison below reads that many bytes from the resource.
        ASSERT_EQ(resource.uSize, r.bytes.size());
        EXPECT_EQ(memcmp(resource.pData, r.bytes.data(), r.bytes.size()), 0);
    }
    WebOfferResourceT missing;
    EXPECT_EQ(WebOfferResource(offer, &missing, "none"), WEBOFFER_ERR_NONE);
    EXPECT_EQ(missing.pData, nullptr);
    EXPECT_EQ(Current(), PELL_FOURCC('a', 'l', 'r', 't'));  // resources are no screens
}

TEST_F(WebOfferApiTest, TheBufferBoundsEverything) {
    uint8_t tiny[256];
    EXPECT_EQ(WebOfferCreate(tiny, sizeof tiny), nullptr);
    EXPECT_EQ(WebOfferCreate(nullptr, 1 << 20), nullptr);

    // As many characters as the buffer has bytes, 131072, so the text and its terminating zero
    // cannot fit even in an empty buffer.
    const std::string huge(buffer.size(), 'x');
    EXPECT_EQ(WebOfferExecute(offer, huge.c_str()), WEBOFFER_ERR_NOSPACE);
    EXPECT_EQ(WebOfferCommand(offer), nullptr);
    // List references outside the script are refused.
    char item[16];
    EXPECT_EQ(WebOfferParamList(offer, item, sizeof item, 0x7FFFFFFF, 0), WEBOFFER_ERR_NONE);
}

class WebOfferTransferTest : public WebOfferApiTest {
  protected:
    // Each outcome has its own landing place: F shows "failed", T shows "late", and success goes
    // wherever the caller says. The title seen afterwards therefore tells which GOTO was taken.
    std::string Startup(const std::string& path, const char* success = "$home") {
        return "%{\n CMD=http MESG=wait TIME=1 URL-GET=" + server.Url(path) +
               " BTN1=QUIB_CANCEL BTN1-GOTO=\"$exit=1633841780\" SUCCESS-GOTO=\"" + success +
               "\" TIMEOUT-GOTO=T FAILURE-GOTO=F\n%}\n%{F\n CMD=alrt TITLE=failed\n%}\n%{T\n CMD=alrt TITLE=late\n%}\n";
    }
    pellnet::testing::HttpTestServer server;
};

TEST_F(WebOfferTransferTest, AFetchedScriptRunsFromItsHome) {
    server.Serve("/offer.txt", "%{\n CMD=alrt TITLE=fetched BTN1=ok BTN1-GOTO=$exit=0\n%}\n");
    WebOfferExecute(offer, Startup("/offer.txt").c_str());
    ASSERT_EQ(Current(), PELL_FOURCC('h', 't', 't', 'p'));
    uint8_t busy[WEBOFFER_BUSY_SIZE];
    WebOfferGetBusy(offer, busy);
    EXPECT_STREQ(reinterpret_cast<const char*>(busy + 64), "wait");
    EXPECT_EQ(WebOfferHttpComplete(offer), WEBOFFER_ERR_NONE);  // not started yet
    ASSERT_EQ(WebOfferHttp(offer), 0);
    // By the time the poll reports 1 the fetched script has already taken over, so the title below
    // is its own and not one from the startup script.
    EXPECT_EQ(Transfer(), 1);
    EXPECT_EQ(AlertTitle(), "fetched");
    EXPECT_EQ(WebOfferAction(offer, 1), 0);
    EXPECT_EQ(WebOfferResultData(offer, nullptr, 0), 0);
}

TEST_F(WebOfferTransferTest, FailuresAndTargetsOtherThanHome) {
    server.Serve("/ok.txt", "ignored");
    struct Case {
        std::string path;
        const char* success;
        int32_t result;
        const char* title;
    } cases[] = {{"/missing.txt", "$home", WEBOFFER_ERR_FAILED, "failed"},
                 {"/ok.txt", "T", 1, "late"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WebOfferExecute(offer, Startup(c.path, c.success).c_str());
        ASSERT_EQ(WebOfferHttp(offer), 0);
        EXPECT_EQ(Transfer(), c.result);
        EXPECT_EQ(AlertTitle(), c.title);
    }
    // Addresses beyond this machine are never fetched.
    WebOfferExecute(offer, "%{\n CMD=http URL-GET=http://192.0.2.1/x FAILURE-GOTO=F\n%}\n%{F\n CMD=alrt TITLE=refused\n%}");
    // Starting still succeeds for a refused address; the refusal comes out of the poll and takes
    // the FAILURE target like any other failed transfer.
    ASSERT_EQ(WebOfferHttp(offer), 0);
    EXPECT_EQ(Transfer(), WEBOFFER_ERR_FAILED);
    EXPECT_EQ(AlertTitle(), "refused");
}

uint32_t gNow = 0;
uint32_t FakeClock(void*) { return gNow; }

TEST_F(WebOfferTransferTest, ATransferPastItsTimeGoesToTheTimeoutTarget) {
    gNow = 1000;
    // Set before the transfer starts, so that its start and its deadline are measured on the same
    // clock.
    NetTickSetClock(FakeClock, nullptr);
    // A path the server never answers well within the test would still fail at
    // once, so the clock is moved before the first poll.
    server.Serve("/slow.txt", "%{\n CMD=alrt\n%}");
    WebOfferExecute(offer, Startup("/slow.txt").c_str());
    ASSERT_EQ(WebOfferHttp(offer), 0);
    // TIME=1 is one second, or 1000 ticks. The clock moves from 1000 to 2000, exactly the limit,
    // and that already counts as too late.
    gNow += 1000;
    EXPECT_EQ(WebOfferHttpComplete(offer), WEBOFFER_ERR_TIMEOUT);
    EXPECT_EQ(AlertTitle(), "late");
    // The clock is shared by the whole process; left in place, it would stand still at gNow for
    // the tests that follow.
    NetTickSetClock(nullptr, nullptr);
}

}  // namespace
