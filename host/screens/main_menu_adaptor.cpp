/*
 * Runs the host's main menu for its script: creates and ends the screen's model, builds the
 * entries and acts on the chosen one. The script is expected to pair InitializeModel with
 * TerminateModel, which the assertions check. GetOptions and SelectOption do not touch the model;
 * they are tied to each other by number, because kOptionPlayVoro is an index into the entry texts.
 * The two options that are handled go on to a new screen state.
 */
#include "host/screens/main_menu_adaptor.h"

#include "host/framework/app/game_states.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/localization.h"
#include "host/framework/zarn_link.h"
#include "host/screens/field_adaptor.h"
#include "host/screens/screen_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value.h"

namespace Voro {
namespace {

// Text identifiers for the script to localize; entry 3 is made at each call.
constexpr const char* kOptions[MainMenuAdaptor::kOptionCount] = {
    "QUIB_RANKED_QM",      "QUIB_NAV_GAME_MODES",  "QUIB_STATS",          nullptr,
    "QUIB_VIEW_LOCKER",    "VORO_GOTO_VORO_MM",    "VORO_GOTO_VOZU",      "QUIB_QUICK_MATCH",
    "QUIB_CUSTOM_MATCH",   "QUIB_CREATE_SESSION",  "QUIB_NAV_LOBBY",      "VORO_MINI_GAME_1",
    "VORO_MINI_GAME_2",    "QUIB_OL",              "QUIB_NAV_CAREER",     "QUIB_LEADERBOARDS",
    "QUIB_ONLINE_SETTINGS", "QUIB_QUICK_MSGS",     "QUIB_TICKER_OPTIONS", "QUIB_VOZU_SETTINGS",
    "QUIB_QMATCHSETTINGS", "QUIB_NAV_ONLINE_FAQ",  "QUIB_NAV_NEWS",       "QUIB_NAV_TOS",
    "QUIB_DOWN_ROST",      "QUIB_GS_VRO",          "VORO_NAV_PLAY_VORO",
};
// The index of the null above, which GetOptions replaces. Inserting an entry before it moves this
// number, and kOptionPlayVoro (26, the last text) as well.
constexpr int32_t kProductEntry = 3;

}  // namespace

MainMenuAdaptor::~MainMenuAdaptor() {
  // A leftover model counts as an error only while the game runs. It is deleted in either case,
  // and deleting null does nothing.
  VORO_ASSERT_MSG(m_pModel == nullptr || !Game::IsRunning(), "Model not terminated by screen.");
  delete m_pModel;
}

void MainMenuAdaptor::RegisterMethods() {
  static const ScreenMethod kMethods[] = {
      {"InitializeModel", sMethod_InitializeModel},
      {"TerminateModel", sMethod_TerminateModel},
      {"GetOptions", sMethod_GetOptions},
      {"SelectOption", sMethod_SelectOption},
  };
  RegisterTable(kMethods);
}

KivValue* MainMenuAdaptor::sMethod_InitializeModel(KivValue*, int32_t count) {
  MainMenuAdaptor* self = GetInstance();
  if (self == nullptr) return ScreenUndefined();
  VORO_ASSERT_MSG(self->m_pModel == nullptr, "Model already created.");
  // Where the assertion lets execution go on, a second call keeps the first model and returns its
  // id again rather than leaking it.
  if (self->m_pModel == nullptr) self->m_pModel = new MainMenuModel(GetScreenModelManager());
  return ScreenInteger(static_cast<int32_t>(self->m_pModel->GetId()));
}

KivValue* MainMenuAdaptor::sMethod_TerminateModel(KivValue*, int32_t count) {
  MainMenuAdaptor* self = GetInstance();
  if (self != nullptr) {
    VORO_ASSERT_MSG(self->m_pModel != nullptr, "Model not created.");
    delete self->m_pModel;
    // Cleared so that InitializeModel can create a new model and the destructor does not delete
    // this one twice.
    self->m_pModel = nullptr;
  }
  return ScreenString("");
}

KivValue* MainMenuAdaptor::sMethod_GetOptions(KivValue*, int32_t count) {
  qv::core::String product;
  Localization::GetInstance().GetString(&product, "QUIB_NAV_MY_PRODUCT");
  char productText[kProductTextSize] = {};
  // The script's own formatString6 joins two arguments, the localized product text and "Voro",
  // into productText. The buffer starts zeroed and its last byte is set again afterwards, so at
  // most 255 characters are shown.
  CallScreenFunction("_root", "formatString6", productText, kProductTextSize, 2, product.c_str(), "Voro");
  productText[kProductTextSize - 1] = '\0';
  KivValue* entries[kOptionCount] = {};
  for (int32_t i = 0; i < kOptionCount; ++i) {
    KivObject* entry = ScreenObject();
    ScreenSet(entry, "strText", ScreenString(i == kProductEntry ? productText : kOptions[i]));
    ScreenSet(entry, "bEnabled", ScreenBoolean(true));
    entries[i] = entry;
  }
  return ScreenArray(kOptionCount, entries);
}

KivValue* MainMenuAdaptor::sMethod_SelectOption(KivValue*, int32_t count) {
  KivValue* first = ScreenParam(count, 0, nullptr);
  KIV_ASSERT_AS(first != nullptr, "pParam != NULL");
  int32_t option = 0;
  // An argument that is not a number ends the call here, with a bare object as the answer and no
  // change of screen.
  if (!ScreenNumber(first, &option)) {
    ScreenPrint("MainMenuAdaptor::SelectOption - Invalid Param\n");
    return ScreenObject();
  }
  ScreenPrint("MainMenuAdaptor::SelectOption[%d]\n", option);
  // Fetched for every numeric option, though only kOptionPlayVoro uses it; there a missing
  // controller becomes 0.
  KivValue* controller = ScreenParam(count, 1, "Invalid parameter passed in.");
  if (option == kOptionEmptyScreen) {
    ChangeScreenState(new EmptyState());
  } else if (option == kOptionPlayVoro) {
    // The controller is handed over before the state change is requested. Without a field adaptor
    // the game is loaded all the same.
    if (FieldAdaptor* field = FieldAdaptor::GetInstance())
      field->SetLocalUserController(controller != nullptr ? controller->toInteger() : 0);
    ChangeScreenState(new LoadGameState());
  } else {
    // Entries 0 to 25 end here, as does any number outside the list other than -1: they are only
    // logged.
    ScreenPrint("MainMenuAdaptor::SelectOption[%d] - UNHANDLED\n", option);
  }
  return ScreenObject();
}

}  // namespace Voro
