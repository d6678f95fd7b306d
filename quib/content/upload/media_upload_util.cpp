// Media uploads; see media_upload_util.h.
#include "quib/content/upload/media_upload_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pellnet/cryptsha1.h"
#include "pellnet/lobbyapi.h"
#include "pellnet/memgroup.h"
#include "pellnet/protohttp.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/state/facade_services.h"
#include "quib/core/util/safe_string.h"
#include "quib/users/user_local.h"

namespace Quib {
namespace {

constexpr const char* kSkuTag = "QMV_SKUID";
constexpr const char* kUrlTag = "QMV_UPLOAD_URL";
constexpr const char* kSignatureTag = "QMV_SIGNATURE_KEY";
constexpr const char* kProfileNameTag = "QMV_PROFILENAME_FIELD";

bool gProfileIdReported = false;

Dictionary* Configuration() {
    FacadeServices* services = GetFacadeServices();
    return services != nullptr ? services->GetDictionaryCollection() : nullptr;
}

// The configuration's text of `key` (empty, reported, when missing).
void ReadRequired(const char* key, char* out, int32_t size) {
    out[0] = '\0';
    Dictionary* pConfiguration = Configuration();
    if (pConfiguration == nullptr) return;
    QUIB_CHECK_AS(pConfiguration->KeyExists(key), "pConfiguration->KeyExists(TAG)", "%s not found in lobby server config", key);
    pConfiguration->GetString(key, "", out, size);
}

const char* LocalUserName() {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::UserLocal)) return "";
    auto* local = static_cast<UserLocal*>(facade->GetUserLocal());
    const char* name = local != nullptr ? local->GetLoginName() : nullptr;
    return name != nullptr ? name : "";
}

}  // namespace

QmvMediaUploadUtil* QmvMediaUploadUtil::Create(MemoryStrategy* memory) {
    GameFacade* game = GameFacade::GetInstance();
    const bool persistent = game != nullptr && memory == game->GetPersistentMemoryStrategy();
    PellMemGroupEnter(static_cast<uint32_t>(persistent ? MakeFourCharId('m', 'p', 'e', 'r') : MakeFourCharId('m', 'd', 'e', 'f')));
    auto* util = new (__FILE__, __LINE__, 0, memory) QmvMediaUploadUtilConcrete(memory);
    PellMemGroupLeave();
    return util != nullptr ? AutoRelease(util) : nullptr;
}

QmvMediaUploadUtilConcrete::QmvMediaUploadUtilConcrete(MemoryStrategy* memory) {
    // A counted utility: its operation keeps it alive while a post runs.
    m_pHttpUtil = new (__FILE__, __LINE__, 0, memory) HttpUtilConcrete(0, memory);
}

uint32_t QmvMediaUploadUtilConcrete::Room() {
    QUIB_CHECK(m_eState == STATE_INIT, "Not in INIT state");
    return m_uRoomLeft > kClosingRoom ? m_uRoomLeft - kClosingRoom : 0;
}

void QmvMediaUploadUtilConcrete::Advance(uint32_t size) {
    m_pCurrentBufferPtr += size;
    m_uRoomLeft -= size;
}

bool QmvMediaUploadUtilConcrete::Append(const char* format, ...) {
    if (m_pCurrentBufferPtr == nullptr) return false;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(m_pCurrentBufferPtr, m_uRoomLeft, format, args);
    va_end(args);
    if (!QUIB_CHECK(n >= 0 && uint32_t(n) < m_uRoomLeft, "The upload buffer is too small.")) {
        if (m_uRoomLeft > 0) *m_pCurrentBufferPtr = '\0';
        return false;
    }
    Advance(uint32_t(n));
    return true;
}

bool QmvMediaUploadUtilConcrete::AppendBoundary() { return Append("--%s", kBoundary); }

bool QmvMediaUploadUtilConcrete::AppendField(const char* name, const char* value) {
    return Append("\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n%s%s", name, value, "--", kBoundary);
}

void QmvMediaUploadUtilConcrete::Init(char* sendBuffer, uint32_t sendBufferSize, int32_t mediaType) {
    m_eState = STATE_INIT;
    m_eMediaType = mediaType;
    m_pSendBuffer = sendBuffer;
    m_uSendBufferSize = sendBuffer != nullptr ? sendBufferSize : 0;
    m_pCurrentBufferPtr = sendBuffer;
    m_uRoomLeft = m_uSendBufferSize;
    m_pMediaBuffer = m_pMetaDataBuffer = nullptr;
    m_uMediaSize = m_uMetaDataSize = 0;
    m_bMediaSized = m_bMetaDataSized = false;
    if (sendBuffer != nullptr) memset(sendBuffer, 0, sendBufferSize);
    const char* typeText = "";
    if (mediaType == kVideo)
        typeText = "VIDEO";
    else if (mediaType == kImage)
        typeText = "IMAGE";
    else
        QUIB_FAIL("eMediaType", "Invalid type");
    AppendBoundary();
    AppendField("mediaType", typeText);
    char profileField[24] = "gamerTag";
    if (Dictionary* configuration = Configuration())
        configuration->GetString(kProfileNameTag, "gamerTag", profileField, sizeof profileField);
    AppendField(profileField, LocalUserName());
    // This platform has no profile identifier to send.
    if (!gProfileIdReported) {
        gProfileIdReported = true;
        QUIB_FAIL("false", "TODO: Fill out PC functionality.");
    } else {
        QUIB_WARN("false", "TODO: Fill out PC functionality.");
    }
    char sku[24];
    ReadRequired(kSkuTag, sku, sizeof sku);
    AppendField("Game", sku);
    AppendField("Platform", "PC");
    if (m_pHttpUtil != nullptr) m_pHttpUtil->Reset();
}

char* QmvMediaUploadUtilConcrete::StartPart(const char* field, const char* fileName, const char* contentType) {
    if (!Append("\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n", field,
                fileName != nullptr ? fileName : "", contentType))
        return nullptr;
    return m_pCurrentBufferPtr;
}

char* QmvMediaUploadUtilConcrete::GetMediaBuffer(const char* fileName) {
    QUIB_CHECK(m_eState == STATE_INIT, "Not in INIT state");
    if (!QUIB_CHECK_AS((m_pCurrentBufferPtr != NULL) && (m_pSendBuffer != NULL) && (m_pCurrentBufferPtr > m_pSendBuffer),
                       "(m_pCurrentBufferPtr != NULL) && (m_pSendBuffer != NULL) && (m_pCurrentBufferPtr > m_pSendBuffer)",
                       "Need to call Init before calling GetMediaBuffer"))
        return nullptr;
    QUIB_CHECK(m_pMetaDataBuffer == nullptr || m_bMetaDataSized, "Need to call SetMetaDataSize before calling GetMediaBuffer");
    const char* contentType = m_eMediaType == kVideo ? "application/octet-stream" : m_eMediaType == kImage ? "image/jpeg" : "";
    m_pMediaBuffer = StartPart("fileData", fileName, contentType);
    return m_pMediaBuffer;
}

void QmvMediaUploadUtilConcrete::SetMediaSize(uint32_t size) {
    QUIB_CHECK(m_eState == STATE_INIT, "Not in INIT state");
    if (!QUIB_CHECK(m_pMediaBuffer != NULL, "Need to call GetMediaBuffer before calling SetMediaSize")) return;
    // The game wrote into the room GetMediaBufferSize gave; more cannot be sent.
    if (!QUIB_CHECK(size <= Room(), "The media does not fit the upload buffer.")) size = Room();
    m_uMediaSize = size;
    m_bMediaSized = true;
    Advance(size);
    Append("\r\n%s%s", "--", kBoundary);
}

char* QmvMediaUploadUtilConcrete::GetMetaDataBuffer(const char* fileName) {
    QUIB_CHECK(m_eState == STATE_INIT, "Not in INIT state");
    if (!QUIB_CHECK_AS((m_pCurrentBufferPtr != NULL) && (m_pSendBuffer != NULL) && (m_pCurrentBufferPtr > m_pSendBuffer),
                       "(m_pCurrentBufferPtr != NULL) && (m_pSendBuffer != NULL) && (m_pCurrentBufferPtr > m_pSendBuffer)",
                       "Need to call Init before calling GetMetaDataBuffer"))
        return nullptr;
    QUIB_CHECK(m_pMediaBuffer == nullptr || m_bMediaSized, "Need to call SetMediaSize before calling GetMetaDataBuffer");
    m_pMetaDataBuffer = StartPart("fileXMLData", fileName, "text/xml");
    return m_pMetaDataBuffer;
}

void QmvMediaUploadUtilConcrete::SetMetaDataSize(uint32_t size) {
    QUIB_CHECK(m_eState == STATE_INIT, "Not in INIT state");
    if (!QUIB_CHECK(m_pMetaDataBuffer != NULL, "Need to call GetMetaDataBuffer before calling SetMetaDataSize")) return;
    if (!QUIB_CHECK(size <= Room(), "The description does not fit the upload buffer.")) size = Room();
    m_uMetaDataSize = size;
    m_bMetaDataSized = true;
    Advance(size);
    Append("\r\n%s%s", "--", kBoundary);
}

void QmvMediaUploadUtilConcrete::Upload(MediaUploadObserver* observer) {
    QUIB_CHECK(m_eState == STATE_INIT, "Not in INIT state");
    m_pObserver = observer;
    m_eState = STATE_SENDING;
    Append("--");
    char url[64];
    ReadRequired(kUrlTag, url, sizeof url);
    char headers[256] = "";
    snprintf(headers, sizeof headers, "Content-Type: multipart/form-data; boundary=%s\r\n", kBoundary);
    // The signature: SHA-1 over the body and then the key.
    const uint32_t bodySize = GetBodySize();
    char key[32];
    ReadRequired(kSignatureTag, key, sizeof key);
    CryptSha1T sha1;
    CryptSha1Init(&sha1);
    CryptSha1Update(&sha1, reinterpret_cast<const uint8_t*>(m_pSendBuffer), bodySize);
    CryptSha1Update(&sha1, reinterpret_cast<const uint8_t*>(key), uint32_t(strlen(key)));
    uint8_t digest[24];
    CryptSha1Final(&sha1, digest, sizeof digest);
    memset(key, 0, sizeof key);
    char base64[40] = "";
    LobbyBase64Encode(CRYPTSHA1_HASHSIZE, digest, base64);
    ProtoHttpUrlEncodeStrParm(headers, sizeof headers, "X-Content-Signature: ", base64);
    const size_t used = strlen(headers);
    snprintf(headers + used, sizeof headers - used, "\r\n");
    if (m_pHttpUtil == nullptr) {
        HttpUtilFailure(0);
        return;
    }
    m_pHttpUtil->Control(MakeFourCharId('a', 'p', 'n', 'd'), 0, 0, nullptr);
    m_pHttpUtil->Control(MakeFourCharId('a', 'p', 'n', 'd'), 0, 0, headers);
    // The post reports to this utility: it stays alive until then.
    m_pSelfWhileSending = this;
    RefPtr<Operation> post = m_pHttpUtil->PostToBuffer(url, m_pSendBuffer, bodySize, m_aResponse, kResponseSize, this);
}

uint32_t QmvMediaUploadUtilConcrete::GetProgress(uint32_t* done, uint32_t* total) {
    if (m_eState == STATE_SENDING && m_pHttpUtil != nullptr) return m_pHttpUtil->GetProgress(done, total);
    const uint32_t value = m_eState == STATE_SUCCEEDED ? GetBodySize() : 0;
    if (done != nullptr) *done = value;
    if (total != nullptr) *total = value;
    return m_eState == STATE_SUCCEEDED ? 100 : 0;
}

void QmvMediaUploadUtilConcrete::HttpUtilSuccess(char*, uint32_t) {
    m_DebugClient.Print(2, "QmvMediaUploadUtilConcrete::HttpUtilSuccess");
    m_eState = STATE_SUCCEEDED;
    RefPtr<QmvMediaUploadUtilConcrete> self = this;
    m_pSelfWhileSending = nullptr;
    if (m_pObserver != nullptr) m_pObserver->UploadSucceeded();
}

void QmvMediaUploadUtilConcrete::HttpUtilFailure(int32_t) {
    m_DebugClient.Print(2, "QmvMediaUploadUtilConcrete::HttpUtilFailure");
    m_eState = STATE_FAILED;
    RefPtr<QmvMediaUploadUtilConcrete> self = this;
    m_pSelfWhileSending = nullptr;
    if (m_pObserver != nullptr) m_pObserver->UploadFailed();
}

}  // namespace Quib
