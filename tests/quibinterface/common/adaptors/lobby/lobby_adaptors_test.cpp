// The lobby list and lobby room adaptors driven from scripts: how their
// strict argument readers treat numbers, texts and missing arguments, what
// reaches the service, and what the scripts get back.
#include <string>
#include <vector>

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_lobby_list.h"
#include "quibinterface/common/adaptors/i_lobby_room.h"
#include "quibinterface/common/adaptors/lobby_list_adaptor.h"
#include "quibinterface/common/adaptors/lobby_room_adaptor.h"
#include "quibinterface/common/renderer/custom_renderer.h"
#include "tests/quibinterface/common/adaptors/lobby/adaptor_script_fixture.h"
#include "quibinterface/trell_api_helper/data_collections.h"

namespace bindtest {
namespace {

std::string Text(const char* text) { return text != nullptr ? std::string("\"") + text + "\"" : "null"; }

// Records each call as text and answers with fixed data.
class FakeLobbyList final : public ILobbyList {
  public:
    void Initialize() override { calls.push_back("Initialize"); }
    void GetPopulations(ISetInt32Vector* out) override {
        out->SetNumEntries(2);
        out->SetInt32(0, 5);
        out->SetInt32(1, 7);
    }
    void GetLobbyListMeta(ISetDataCollectionVector* out) override {
        out->SetNumEntries(1);
        out->SetInt32(0, "categoryId", 3);
        out->SetUTF8String(0, "categoryName", "Public");
    }
    void GetCategoryMeta(int32_t id, ISetDataCollectionVector* out) override {
        calls.push_back("GetCategoryMeta " + std::to_string(id));
        out->SetNumEntries(0);
    }
    const char* GetRoomHost(int32_t category, int32_t room) override {
        calls.push_back("GetRoomHost " + std::to_string(category) + " " + std::to_string(room));
        return "Bob";
    }
    void EnterRoom(int32_t category, int32_t room, const char* password) override {
        calls.push_back("EnterRoom " + std::to_string(category) + " " + std::to_string(room) + " " + Text(password));
    }
    void CreateRoom(const char* name, const char* password, int32_t range, int32_t dnf, bool friends,
                    const char* prefix) override {
        calls.push_back("CreateRoom " + Text(name) + " " + Text(password) + " " + std::to_string(range) + " " +
                        std::to_string(dnf) + " " + (friends ? "true" : "false") + " " + Text(prefix));
    }
    void SetCreateRoomValue(const char* key, IGetDataValue* value) override {
        calls.push_back("SetCreateRoomValue " + Text(key) + " type " + std::to_string(value->GetType()));
    }
    void Terminate() override { calls.push_back("Terminate"); }
    std::vector<std::string> calls;
};

class FakeLobbyRoom final : public ILobbyRoom {
  public:
    void Initialize() override { calls.push_back("Initialize"); }
    void GetCurrentRoomMeta(ISetDataCollection* out) override {
        out->SetUTF8String("roomName", "Main");
        out->SetInt32("iRoomID", 9);
        out->SetBool("bIsLocked", true);
    }
    const char* GetSortLabel() override { return "By name"; }
    void CycleSortCriteria(bool forward) override { calls.push_back(forward ? "Cycle true" : "Cycle false"); }
    void GetPlayerList(ISetDataCollectionVector* out) override {
        out->SetNumEntries(2);
        out->SetUTF8String(0, "name", "Alice");
        out->SetUTF8String(1, "name", "Bob");
    }
    void LeaveChatRoom() override { calls.push_back("Leave"); }
    void SendChatMessage(const char* text) override { calls.push_back("Chat " + Text(text)); }
    void GetCurrentRoomName(ISetDataValue* out) override { out->SetUTF8String("Main"); }
    void Terminate() override { calls.push_back("Terminate"); }
    std::vector<std::string> calls;
};

// Records what the list adaptor tells the category image renderer.
class CategoryRenderer final : public CustomRenderer {
  public:
    CategoryRenderer() : CustomRenderer(kLobbyCategoryRendererId) {}
    int32_t SetWebOffer(IWebOffer*, int32_t) override { return 0; }
    void ClearWebOffer(int32_t) override {}
    void BeginInstance(int32_t instance) override { calls.push_back("Begin " + std::to_string(instance)); }
    void EndInstance(int32_t instance) override { calls.push_back("End " + std::to_string(instance)); }
    void SetInstanceActive(int32_t, bool) override {}
    void ClearFailedImage() override {}
    bool RenderCustomControl(const CustomControlRecord&) override { return false; }
    std::vector<std::string> calls;
};

class LobbyAdaptorsTest : public AdaptorScriptTest {
  protected:
    void SetUp() override {
        AdaptorScriptTest::SetUp();
        list = new LobbyListAdaptor();
        room = new LobbyRoomAdaptor();
        // The test's own references: a test may unpair a service while the
        // adaptor is still registered.
        list->AddRef();
        room->AddRef();
        list->SetServiceInterface(&listService);
        room->SetServiceInterface(&roomService);
        list->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
        room->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
    }
    void TearDown() override {
        list->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
        room->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
        list->ClearServiceInterface();
        room->ClearServiceInterface();
        list->Release();
        room->Release();
        AdaptorScriptTest::TearDown();
    }
    std::string ListCall(const std::string& method, const std::vector<std::string>& arguments = {}) {
        return Show(Call("QUIB_LobbyListAdaptor", method, arguments));
    }
    std::string RoomCall(const std::string& method, const std::vector<std::string>& arguments = {}) {
        return Show(Call("QUIB_LobbyRoomAdaptor", method, arguments));
    }

    FakeLobbyList listService;
    FakeLobbyRoom roomService;
    LobbyListAdaptor* list = nullptr;
    LobbyRoomAdaptor* room = nullptr;
};

TEST_F(LobbyAdaptorsTest, StrictIntegersTruncateFloatsAndRefuseOtherTypes) {
    struct Case {
        const char* argument;
        const char* call;
        const char* sdkReport;  // expression of the SDK assertion, or ""
    };
    const Case cases[] = {
        {"2.9", "GetCategoryMeta 2", ""},   {"-2.9", "GetCategoryMeta -2", ""},
        {"7", "GetCategoryMeta 7", ""},     {"\"4\"", "GetCategoryMeta 0", "0"},
        {"true", "GetCategoryMeta 0", "0"}, {"undefined", "GetCategoryMeta 0", ""},
    };
    for (const Case& c : cases) {
        listService.calls.clear();
        game.debug.reports.clear();
        EXPECT_EQ(ListCall("GetCategoryMeta", {c.argument}), "[]") << c.argument;
        EXPECT_EQ(listService.calls, std::vector<std::string>{c.call}) << c.argument;
        EXPECT_EQ(Reports("0") == 1, *c.sdkReport != '\0') << c.argument;
    }
    // An undefined or missing argument goes to the runtime's own hook.
    EXPECT_TRUE(zqtest::KivHost::Reported("pParam != NULL"));
}

TEST_F(LobbyAdaptorsTest, ListMethodsPassTheirArgumentsAsTheServiceExpects) {
    ListCall("EnterRoom", {"1", "2", "\"\""});
    ListCall("EnterRoom", {"1", "2", "\"pw\""});
    ListCall("CreateRoom", {"\"Den\"", "\"pw\"", "3", "90", "1", "\"PUB\""});
    ListCall("CreateRoom", {"\"Den\"", "\"\"", "3", "90", "2", "\"\""});
    EXPECT_EQ(ListCall("SetCreateRoomValue", {"\"MODE\"", "4"}), "s:");
    EXPECT_EQ(ListCall("SetCreateRoomValue", {"\"NAME\"", "\"x\""}), "s:");
    EXPECT_EQ(ListCall("GetRoomHost", {"1", "2"}), "s:Bob");
    const std::vector<std::string> expected = {
        "EnterRoom 1 2 null",
        "EnterRoom 1 2 \"pw\"",
        "CreateRoom \"Den\" \"pw\" 3 90 true \"PUB\"",
        "CreateRoom \"Den\" \"\" 3 90 false \"\"",
        "SetCreateRoomValue \"MODE\" type 1",
        "SetCreateRoomValue \"NAME\" type 3",
        "GetRoomHost 1 2",
    };
    EXPECT_EQ(listService.calls, expected);
}

TEST_F(LobbyAdaptorsTest, ListResultsAreNewScriptValues) {
    EXPECT_EQ(ListCall("GetPopulations"), "[i:5, i:7]");
    KivValue* categories = Call("QUIB_LobbyListAdaptor", "GetLobbyListMeta");
    ASSERT_NE(categories, nullptr);
    ASSERT_TRUE(categories->isArray());
    KivValue* first = static_cast<KivArray*>(categories)->GetAt(0);
    EXPECT_EQ(Member(first, "categoryId"), "i:3");
    EXPECT_EQ(Member(first, "categoryName"), "s:Public");
    // Each call builds a new result.
    KivValue* again = Call("QUIB_LobbyListAdaptor", "GetLobbyListMeta");
    EXPECT_NE(again, categories);
}

TEST_F(LobbyAdaptorsTest, RoomMethodsReachTheServiceAndReturnItsData) {
    KivValue* meta = Call("QUIB_LobbyRoomAdaptor", "GetCurrentRoomMeta");
    EXPECT_EQ(Member(meta, "roomName"), "s:Main");
    EXPECT_EQ(Member(meta, "iRoomID"), "i:9");
    EXPECT_EQ(Member(meta, "bIsLocked"), "b:true");
    EXPECT_EQ(RoomCall("GetSortLabel"), "s:By name");
    EXPECT_EQ(RoomCall("GetCurrentRoomName"), "s:Main");
    KivValue* players = Call("QUIB_LobbyRoomAdaptor", "GetPlayerList");
    ASSERT_TRUE(players != nullptr && players->isArray());
    EXPECT_EQ(Member(static_cast<KivArray*>(players)->GetAt(1), "name"), "s:Bob");
    RoomCall("CycleSortCriteria", {"false"});
    RoomCall("CycleSortCriteria", {"1"});
    RoomCall("SendChatMessage", {"\"hi\""});
    RoomCall("SendChatMessage", {"12"});  // not a text: reported, sent empty
    RoomCall("LeaveChatRoom");
    const std::vector<std::string> expected = {"Cycle false", "Cycle true", "Chat \"hi\"", "Chat \"\"", "Leave"};
    EXPECT_EQ(roomService.calls, expected);
    EXPECT_EQ(Reports("0"), 1);
}

TEST_F(LobbyAdaptorsTest, TheAdaptorsLiveInTheFrontEndOnlyAndTerminateTheirServicesWhenTheyGo) {
    EXPECT_EQ(ListCall("InitializeAdaptor"), "undefined");
    EXPECT_EQ(listService.calls, std::vector<std::string>{"Initialize"});
    // Falling to Connected to Lobby unregisters both and terminates their services.
    list->UpdateRegistration(Quib::QUIB_STATE_CONNECTED_TO_LOBBY, false);
    room->UpdateRegistration(Quib::QUIB_STATE_CONNECTED_TO_LOBBY, false);
    EXPECT_EQ(listService.calls.back(), "Terminate");
    EXPECT_EQ(roomService.calls.back(), "Terminate");
    EXPECT_EQ(ListCall("GetRoomHost", {"0", "0"}), "undefined");  // no such object any more
    list->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
    EXPECT_EQ(ListCall("GetRoomHost", {"0", "0"}), "s:Bob");
}

TEST_F(LobbyAdaptorsTest, TheCategoryRendererFollowsTheListScreenWhenTheHostHasOne) {
    EXPECT_EQ(ListCall("InitializeAdaptor"), "undefined");  // no manager: skipped
    CustomRenderManager manager;
    CategoryRenderer renderer;
    ListCall("InitializeAdaptor");
    manager.AddRenderer(&renderer);
    ListCall("InitializeAdaptor");
    ListCall("TerminateAdaptor");
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"Begin -1", "End -1"}));
    EXPECT_EQ(listService.calls, (std::vector<std::string>{"Initialize", "Initialize", "Initialize", "Terminate"}));
    manager.RemoveRenderer(&renderer);
}

TEST_F(LobbyAdaptorsTest, TerminatingWithoutAServiceIsReported) {
    list->ClearServiceInterface();
    room->ClearServiceInterface();
    EXPECT_EQ(ListCall("TerminateAdaptor"), "undefined");
    EXPECT_EQ(RoomCall("TerminateAdaptor"), "undefined");
    EXPECT_EQ(Reports("s_pInstance->m_pILobby != NULL"), 2);
    // Other methods without a service return undefined and touch nothing.
    EXPECT_EQ(ListCall("GetPopulations"), "undefined");
    EXPECT_TRUE(listService.calls.empty());
}

}  // namespace
}  // namespace bindtest
