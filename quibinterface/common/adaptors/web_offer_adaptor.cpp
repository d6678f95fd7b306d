/*
 * Publishes the web offer methods to the scripts and routes each call to one of the IWebOffer
 * services or to the web media manager. Script calls enter through the free functions of kMethods,
 * which reach the adaptor by its static instance pointer and pick a service by the instance number
 * in the first argument. Results are built in the adaptor's shared collections, begun and ended
 * within one call. An instance must be paired by SetServiceInterface before InitializeInstance can
 * start it, and the renderer is told of it before its service initializes. Unregistering ends the
 * paired instances and then the media.
 */
#include "quibinterface/common/adaptors/web_offer_adaptor.h"

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_web_offer.h"
#include "quibinterface/common/renderer/custom_renderer.h"
#include "quibinterface/common/webmedia/web_media_manager.h"
#include "quibinterface/trell_api_helper/value_makers.h"

// Set by the constructor and given up by the destructor. The free functions below go through it
// without a null test, so they may run only while the adaptor exists.
WebOfferAdaptor* WebOfferAdaptor::s_pInstance = nullptr;

namespace {

// Size in bytes of the stack buffer that NewsGetWordIndexRange lends to the service for one word.
constexpr uint32_t kWordSize = 256;

// Null when there is no render manager or it finds no renderer under this id. Each caller tests
// for that and carries on without the renderer, so offers still work when nothing draws their
// images.
CustomRenderer* WebOfferRenderer() {
    CustomRenderManager* manager = CustomRenderManager::GetInstance();
    return manager != nullptr ? manager->FindRenderer(kWebOfferRendererId) : nullptr;
}

// Scripts compare these texts, so they are part of the interface. A value that is neither movie
// nor audio gives "UNKNOWN".
const char* MediaTypeText(int32_t type) {
    return type == WebMedia::kMediaMovie ? "MOVIE" : type == WebMedia::kMediaAudio ? "AUDIO" : "UNKNOWN";
}

WebOfferAdaptor* Self() { return WebOfferAdaptor::s_pInstance; }

// Service n of the call's first argument; null (nothing to do) when the
// number is not an instance or the instance has no service.
IWebOffer* Service(int32_t count) { return Self()->GetInstance(GetParamInt(count, 0)); }

// The common answer of methods that have no result and of those that find no service.
KivValue* Undefined() { return KivExtObject::GetUndefinedValue(); }

// Methods that activate the instance and fill one object.
template <void (IWebOffer::*Details)(ISetDataCollection*)>
KivValue* DetailsMethod(KivValue*, int32_t count) {
    // The number is read once because both the lookup and the activation need it. An unknown
    // instance returns before the renderer or the shared collection is touched.
    const int32_t n = GetParamInt(count, 0);
    IWebOffer* service = Self()->GetInstance(n);
    if (service == nullptr) return Undefined();
    // Activation comes before the details are asked for, so the renderer already treats the
    // instance as live when the service fills the object. ResourceCleanup is the method that
    // switches it off again.
    Self()->ActivateInstance(n, true);
    // The collection belongs to the adaptor and is reused by the other methods that return an
    // object, so the service may fill it only between this call and EndCollection.
    Self()->m_SetCollection.BeginCollection();
    (service->*Details)(&Self()->m_SetCollection);
    return Self()->m_SetCollection.EndCollection();
}

// Methods that pass one button number.
template <void (IWebOffer::*Respond)(int32_t)>
KivValue* RespondMethod(KivValue*, int32_t count) {
    // Argument 0 is the instance and argument 1 the button. The script gets undefined whether or
    // not a service was there to take the answer.
    if (IWebOffer* service = Service(count)) (service->*Respond)(GetParamInt(count, 1));
    return Undefined();
}

// Methods that pass a button number and the script's object, and give the
// object back.
template <void (IWebOffer::*Respond)(int32_t, IGetDataCollection*)>
KivValue* RespondWithObjectMethod(KivValue*, int32_t count) {
    // Fetched before the service lookup, because the script's object is handed back even when no
    // service exists. Undefined is returned only when argument 2 gives no object.
    KivValue* object = GetParamValue(count, 2);
    IWebOffer* service = Service(count);
    if (service == nullptr || object == nullptr) return object != nullptr ? object : Undefined();
    // The service reads the script's object through this wrapper, which is bound to the object
    // only until EndCollection.
    Self()->m_GetCollection.BeginCollection(object);
    (service->*Respond)(GetParamInt(count, 1), &Self()->m_GetCollection);
    return Self()->m_GetCollection.EndCollection();
}

// Returns undefined in every case, so the script does not learn from the result whether the
// instance could be started. Calling it for an instance already initialized changes nothing.
KivValue* InitializeAdaptor(KivValue*, int32_t count) {
    Self()->InitializeInstance(GetParamInt(count, 0));
    return Undefined();
}

KivValue* TerminateAdaptor(KivValue*, int32_t count) {
    // The instance goes first, then the media. The media manager is shared by both instances, so
    // ending either one shuts playback down for the other as well, and an instance number without
    // a service still reaches the shutdown.
    Self()->TerminateInstance(GetParamInt(count, 0));
    if (WebMediaManager* media = WebMediaManager::GetInstance()) media->Shutdown();
    return Undefined();
}

KivValue* WebOfferQuery(KivValue*, int32_t count) {
    // Uses InitializeInstance and not the plain lookup, so a query also starts an instance that
    // the script has not initialized yet. The same holds for WebOfferInstigate.
    IWebOffer* service = Self()->InitializeInstance(GetParamInt(count, 0));
    if (service == nullptr) return Undefined();
    // The script's boolean is turned into exactly 1 or 0, as the service takes a number there.
    // Argument 2 is passed on unchanged.
    return MakeBoolValue(service->WebOfferQuery(GetParamBool(count, 1) ? 1 : 0, GetParamInt(count, 2)));
}

KivValue* WebOfferInstigate(KivValue*, int32_t count) {
    IWebOffer* service = Self()->InitializeInstance(GetParamInt(count, 0));
    if (service == nullptr) return Undefined();
    return MakeBoolValue(service->WebOfferInstigate(GetParamBool(count, 1) ? 1 : 0, GetParamInt(count, 2)));
}

KivValue* WebOfferProcess(KivValue*, int32_t count) {
    // Unlike the query, this does not start the instance. It only looks the service up and returns
    // its number, or undefined without one.
    IWebOffer* service = Service(count);
    return service != nullptr ? MakeIntValue(service->Process()) : Undefined();
}

KivValue* ArticlesGetBackupImageInfo(KivValue*, int32_t count) {
    IWebOffer* service = Service(count);
    if (service == nullptr) return Undefined();
    const char* text = service->ArticlesGetBackupImageInfo(GetParamString(count, 1));
    // A null text becomes an empty string, so with a service present the script always receives a
    // string. Undefined therefore means that the instance has no service.
    return MakeStringValue(text != nullptr ? text : "");
}

KivValue* GetArticles(KivValue*, int32_t count) {
    // Works like DetailsMethod, but fills a vector of entries where that fills a single object,
    // and first resets the renderer's failed image.
    const int32_t n = GetParamInt(count, 0);
    IWebOffer* service = Self()->GetInstance(n);
    if (service == nullptr) return Undefined();
    Self()->ActivateInstance(n, true);
    // Cleared before the articles are fetched, so that a failure recorded for an earlier set is
    // not carried over to the new one.
    if (CustomRenderer* renderer = WebOfferRenderer()) renderer->ClearFailedImage();
    Self()->m_SetVector.BeginCollection();
    service->GetArticles(&Self()->m_SetVector);
    return Self()->m_SetVector.EndCollection();
}

KivValue* PromoRespond(KivValue*, int32_t count) {
    // Has its own function because it passes a string after the button number, which RespondMethod
    // does not do.
    if (IWebOffer* service = Service(count)) service->PromoRespond(GetParamInt(count, 1), GetParamString(count, 2));
    return Undefined();
}

KivValue* NewsGetWordIndexRange(KivValue*, int32_t count) {
    IWebOffer* service = Service(count);
    if (service == nullptr) return Undefined();
    // Index of the last word, not a count: with 9 here, the valid indexes run up to 9.
    const uint32_t words = service->GetNumWords();
    // The conversion turns a negative start into a very large number, which the first test below
    // catches. A negative count also becomes very large and is cut to the words that remain.
    const uint32_t first = uint32_t(GetParamInt(count, 1));
    uint32_t wanted = uint32_t(GetParamInt(count, 2));
    // The module counts words by the index of the last one, so a range past
    // the end is cut to end at that word; a range that starts beyond it has
    // nothing to give (and must not wrap round to a huge count).
    if (first > words)
        wanted = 0;
    else if (uint64_t{first} + wanted > words)
        wanted = words - first + 1;
    // With last index 9, start 7 and 5 wanted, 7 + 5 exceeds 9 and the count becomes 9 - 7 + 1 =
    // 3, giving words 7, 8 and 9. With start 10 the count is 0 and the script gets an empty
    // vector. The sum is formed in 64 bits so that it cannot wrap.
    Self()->m_SetVector.BeginCollection();
    Self()->m_SetVector.SetNumEntries(int32_t(wanted));
    char word[kWordSize];
    for (uint32_t i = 0; i < wanted; ++i) {
        // Emptied for each word, so that text left by the previous one cannot show up again if the
        // service writes nothing.
        word[0] = '\0';
        // The returned pointer is what gets used, not the buffer, since the service may return
        // null. Entries are numbered from 0 in the result, whatever index the range starts at.
        const char* text = service->GetWordIndex(first + i, word, sizeof word);
        Self()->m_SetVector.SetUTF8String(int32_t(i), "word", text != nullptr ? text : "");
    }
    return Self()->m_SetVector.EndCollection();
}

KivValue* ResourceCleanup(KivValue*, int32_t count) {
    const int32_t n = GetParamInt(count, 0);
    IWebOffer* service = Self()->GetInstance(n);
    if (service == nullptr) return Undefined();
    // Deactivated first, so the renderer no longer counts the instance as active when the service
    // lets its resources go. The instance stays initialized, and the next details call or
    // GetArticles activates it again.
    Self()->ActivateInstance(n, false);
    service->ResourceCleanup();
    return Undefined();
}

KivValue* ResourceGetList(KivValue*, int32_t count) {
    IWebOffer* service = Service(count);
    if (service == nullptr) return Undefined();
    const char* list = service->ResourceGetList();
    // An empty string stands for a null list, as undefined is kept for a missing service.
    return MakeStringValue(list != nullptr ? list : "");
}

KivValue* ValidateString(KivValue*, int32_t count) {
    IWebOffer* service = Service(count);
    if (service == nullptr) return Undefined();
    return MakeBoolValue(service->ValidateString(GetParamInt(count, 1), GetParamString(count, 2)));
}

KivValue* ClearOffer(KivValue*, int32_t count) {
    // Clears the offer only. The instance stays paired and initialized, and the renderer is not
    // told.
    if (IWebOffer* service = Service(count)) service->ClearOffer();
    return Undefined();
}

// The media methods drive the web media manager; nothing without one.

template <void (WebMediaManager::*Operation)()>
KivValue* MediaMethod(KivValue*, int32_t) {
    // The media methods take no instance number, because there is one manager for both instances.
    // Their own arguments therefore start at index 0.
    if (WebMediaManager* media = WebMediaManager::GetInstance()) (media->*Operation)();
    return Undefined();
}

KivValue* MediaPlaybackStart(KivValue*, int32_t count) {
    if (WebMediaManager* media = WebMediaManager::GetInstance()) media->PlaybackStart(GetParamString(count, 0));
    return Undefined();
}

KivValue* MediaSetMute(KivValue*, int32_t count) {
    if (WebMediaManager* media = WebMediaManager::GetInstance()) media->SetMute(GetParamBool(count, 0));
    return Undefined();
}

KivValue* MediaSetVolume(KivValue*, int32_t count) {
    // Cast straight to unsigned with no range check here, so a negative number from the script
    // arrives as a very large one.
    if (WebMediaManager* media = WebMediaManager::GetInstance()) media->SetVolume(uint32_t(GetParamInt(count, 0)));
    return Undefined();
}

KivValue* MediaGetVolumeDetails(KivValue*, int32_t) {
    WebMediaManager* media = WebMediaManager::GetInstance();
    // Both fields are written even without a manager, as volume 0 and not muted, so the script can
    // read them without testing for presence.
    CSetDataCollection& out = Self()->m_SetCollection;
    out.BeginCollection();
    out.SetInt32("uVolume", media != nullptr ? int32_t(media->GetVolume()) : 0);
    out.SetBool("bMute", media != nullptr && media->GetMute());
    return out.EndCollection();
}

KivValue* MediaGetStatus(KivValue*, int32_t) {
    WebMediaManager* media = WebMediaManager::GetInstance();
    CSetDataCollection& out = Self()->m_SetCollection;
    out.BeginCollection();
    // Without a manager the object holds the player state alone. Scripts must not count on the
    // frame and byte fields when the state is "UNKNOWN".
    if (media == nullptr) {
        out.SetUTF8String("sPlayerState", "UNKNOWN");
        return out.EndCollection();
    }
    PlaybackInfo info;
    // The counters come from this one snapshot, while the state, error and media type are asked
    // from the manager afterwards.
    media->PlaybackGetInfo(&info);
    out.SetInt32("frameTotal", int32_t(info.m_uTotalFrames));
    out.SetInt32("frameCurrent", int32_t(info.m_uCurrentFrame));
    out.SetInt32("totalBytes", int32_t(info.m_uTotalBytes));
    out.SetInt32("totalRead", int32_t(info.m_uBytesRead));
    out.SetInt32("totalConsumed", int32_t(info.m_uBytesConsumed));
    out.SetBool("bSkipEnabled", info.m_bSkipEnabled);
    out.SetUTF8String("sPlayerState", media->GetStateString(media->GetState()));
    out.SetUTF8String("sErrorString", media->GetErrorString(media->GetError()));
    out.SetUTF8String("sMediaType", MediaTypeText(media->GetMediaType()));
    return out.EndCollection();
}

KivValue* MediaGetType(KivValue*, int32_t) {
    WebMediaManager* media = WebMediaManager::GetInstance();
    return MakeStringValue(MediaTypeText(media != nullptr ? media->GetMediaType() : WebMediaManager::kNoMediaType));
}

// The left column is the name scripts call, and it does not always match the function behind it:
// "FormGetDetails" runs FormGetInfo and "MediaShutdownWait" runs PlaybackReloadWaitContinue.
// Renaming an entry breaks the scripts that use it.
constexpr AdaptorMethod kMethods[] = {
    {"InitializeAdaptor", InitializeAdaptor},
    {"TerminateAdaptor", TerminateAdaptor},
    {"WebOfferQuery", WebOfferQuery},
    {"WebOfferProcess", WebOfferProcess},
    {"WebOfferInstigate", WebOfferInstigate},
    {"AlertGetDetails", DetailsMethod<&IWebOffer::AlertGetDetails>},
    {"AlertRespond", RespondMethod<&IWebOffer::AlertRespond>},
    {"ArticlesGetDetails", DetailsMethod<&IWebOffer::ArticlesGetDetails>},
    {"ArticlesGetBackupImageInfo", ArticlesGetBackupImageInfo},
    {"ArticlesRespond", RespondMethod<&IWebOffer::ArticlesRespond>},
    {"GetArticles", GetArticles},
    {"HTTPGetDetails", DetailsMethod<&IWebOffer::HTTPGetDetails>},
    {"HTTPRespond", RespondMethod<&IWebOffer::HTTPRespond>},
    {"CreditGetDetails", DetailsMethod<&IWebOffer::CreditGetDetails>},
    {"CreditRespond", RespondWithObjectMethod<&IWebOffer::CreditRespond>},
    {"MediaRespond", RespondMethod<&IWebOffer::MediaRespond>},
    {"MediaGetDetails", DetailsMethod<&IWebOffer::MediaGetDetails>},
    {"MediaPlaybackStart", MediaPlaybackStart},
    {"MediaPlaybackStop", MediaMethod<&WebMediaManager::PlaybackStop>},
    {"MediaPause", MediaMethod<&WebMediaManager::PlaybackPause>},
    {"MediaResume", MediaMethod<&WebMediaManager::PlaybackResume>},
    {"MediaRestart", MediaMethod<&WebMediaManager::PlaybackRestart>},
    {"MediaSetMute", MediaSetMute},
    {"MediaSetVolume", MediaSetVolume},
    {"MediaSkip", MediaMethod<&WebMediaManager::PlaybackSkipNext>},
    {"MediaGetVolumeDetails", MediaGetVolumeDetails},
    {"MediaGetStatus", MediaGetStatus},
    {"MediaShutdownWait", MediaMethod<&WebMediaManager::PlaybackReloadWaitContinue>},
    {"MenuGetDetails", DetailsMethod<&IWebOffer::MenuGetDetails>},
    {"MenuRespond", RespondMethod<&IWebOffer::MenuRespond>},
    {"NewsGetDetails", DetailsMethod<&IWebOffer::NewsGetDetails>},
    {"NewsRespond", RespondMethod<&IWebOffer::NewsRespond>},
    {"NewsGetWordIndexRange", NewsGetWordIndexRange},
    {"PromoGetDetails", DetailsMethod<&IWebOffer::PromoGetDetails>},
    {"PromoRespond", PromoRespond},
    {"FormGetDetails", DetailsMethod<&IWebOffer::FormGetInfo>},
    {"FormRespond", RespondWithObjectMethod<&IWebOffer::FormRespond>},
    {"ResourceCleanup", ResourceCleanup},
    {"ResourceGetList", ResourceGetList},
    {"ValidateString", ValidateString},
    {"ClearOffer", ClearOffer},
    {"MediaGetType", MediaGetType},
};
// The constructor passes the same number to the base class. Adding or removing a table entry stops
// the build here until the number is changed, and the constructor must be changed with it.
static_assert(sizeof kMethods / sizeof kMethods[0] == 42, "the adaptor publishes 42 methods");

}  // namespace

// The singleton pointer is set here because the script functions have no other way to reach the
// adaptor. The number must equal the size of kMethods.
WebOfferAdaptor::WebOfferAdaptor() : BaseOnlineAdaptor(42) {
    AdaptorSingletonCreate(s_pInstance, this);
    SetRegistrationModes(Quib::QUIB_STATE_CONNECTING_TO_LOBBY, Quib::QUIB_STATE_SUSPENDED, ADAPTOR_REG_ON_RISE);
    SetRegistrationModes(Quib::QUIB_STATE_UNSUSPENDING, Quib::QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS);
}

WebOfferAdaptor::~WebOfferAdaptor() { AdaptorSingletonDestroy(s_pInstance, this); }

void WebOfferAdaptor::RegisterMethods() { RegisterMethodTable(kMethods); }

// The service passed in must really be an IWebOffer, as the cast below is unchecked. The instance
// number only grows, so pairing works twice, for 0 and 1, and a third call is reported and stores
// nothing.
void WebOfferAdaptor::SetServiceInterface(QuibServiceBase* service) {
    BaseOnlineAdaptor::SetServiceInterface(service);
    if (!QUIB_CHECK_AS(m_iInstanceID < WEBOFFERADAPTOR_NUMINSTANCESMAX, "m_iInstanceID < WEBOFFERADAPTOR_NUMINSTANCESMAX",
                       "Attempt to invalid weboffer instance."))
        return;
    m_apWebOffers[m_iInstanceID] = static_cast<IWebOffer*>(service);
    // Gives the service the number that scripts use for it. A null service is stored as null and
    // still uses up its number.
    if (service != nullptr) service->SetCallbackId(m_iInstanceID);
    ++m_iInstanceID;
}

void WebOfferAdaptor::OnUnregistered() {
    for (int32_t n = 0; n < WEBOFFERADAPTOR_NUMINSTANCESMAX; ++n) {
        // Empty entries are skipped because TerminateInstance reports a missing service as an
        // error.
        if (m_apWebOffers[n] != nullptr) TerminateInstance(n);
    }
    if (WebMediaManager* media = WebMediaManager::GetInstance()) media->Shutdown();
}

IWebOffer* WebOfferAdaptor::GetInstance(int32_t n) const {
    return n >= 0 && n < WEBOFFERADAPTOR_NUMINSTANCESMAX ? m_apWebOffers[n] : nullptr;
}

// Starts the instance on first use and returns its service; later calls return the same service
// untouched. A missing service is reported and gives null, which the callers turn into undefined.
IWebOffer* WebOfferAdaptor::InitializeInstance(int32_t n) {
    IWebOffer* service = GetInstance(n);
    if (!QUIB_CHECK_AS(service != nullptr, "pWebOfferImpl != NULL", "Attempt to initialize IWebOffer when it isn't active."))
        return nullptr;
    if (service->IsInitialized()) return service;
    if (CustomRenderer* renderer = WebOfferRenderer()) {
        // The renderer learns of the service and begins the instance before Initialize runs, so it
        // is ready for images the service may ask for while starting.
        renderer->SetWebOffer(service, n);
        renderer->BeginInstance(n);
    }
    service->Initialize();
    return service;
}

void WebOfferAdaptor::TerminateInstance(int32_t n) {
    IWebOffer* service = GetInstance(n);
    if (!QUIB_CHECK_AS(service != nullptr, "pWebOfferImpl != NULL", "Attempt to terminate IWebOffer when it isn't active."))
        return;
    // The reverse of InitializeInstance: the renderer ends the instance and forgets the service
    // before the service terminates, so it does not hold on to one that has shut down. The entry
    // in the array stays, so the same instance can be initialized again.
    if (CustomRenderer* renderer = WebOfferRenderer()) {
        renderer->EndInstance(n);
        renderer->ClearWebOffer(n);
    }
    service->Terminate();
}

void WebOfferAdaptor::ActivateInstance(int32_t n, bool active) {
    // Neither the number nor the service is checked here. Callers look the service up first, which
    // also proves that the number is in range.
    if (CustomRenderer* renderer = WebOfferRenderer()) renderer->SetInstanceActive(n, active);
}
