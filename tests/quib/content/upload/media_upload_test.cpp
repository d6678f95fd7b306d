// Media uploads to the tests' HTTP server: the multipart body as the media
// service reads it, its signature, and the part-order checks.
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "quib/content/upload/media_upload_util.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/state/quib_state.h"
#include "quib/users/users_install.h"
#include "tests/quib/content/support/content_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

const std::string B = QmvMediaUploadUtilConcrete::kBoundary;

// Keeps the outcomes in order, so a comparison with a one-element list also catches a second call
// or the wrong one.
class UploadRecorder final : public MediaUploadObserver {
  public:
    void UploadSucceeded() override { events.push_back("ok"); }
    void UploadFailed() override { events.push_back("failed"); }
    std::vector<std::string> events;
};

// What the server must find in the header: Base64 of SHA-1(body + key), URL-encoded.
std::string ExpectedSignature(const std::string& body, const std::string& key) {
    // The key goes after the body, with no separator between them.
    const std::string data = body + key;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr);
    // A SHA-1 digest of 20 bytes encodes to 28 characters and a terminating zero, on which the
    // loop below stops.
    unsigned char base64[64] = {};
    EVP_EncodeBlock(base64, digest, int(length));
    std::string encoded;
    for (const unsigned char* c = base64; *c != 0; ++c) {
        // Of the Base64 alphabet only '+', '/' and '=' fall through to the escape, as %2B, %2F and
        // %3D. Twenty bytes leave one padding '=', so the result always ends in %3D.
        if (isalnum(*c) || *c == '-' || *c == '_' || *c == '.' || *c == '~') {
            encoded += char(*c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", *c);
            encoded += hex;
        }
    }
    return encoded;
}

// Sets up an upload helper configured for the tests' HTTP server, with one buffer in which the
// helper builds the whole body in place. A test calls Init, fills the media and perhaps the
// description, then calls Upload, which pumps frames until the observer hears the outcome.
class MediaUploadTest : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        // The key holds all three Base64 characters that need URL escaping, and the address points
        // at the path served below.
        const std::string text = "QMV_SKUID=zarn-pc QMV_SIGNATURE_KEY=k3y+/= QMV_UPLOAD_URL=" + http.Url("/upload");
        auto* configuration = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
        configuration->SetDictionary(PELL_FOURCC('c', 'o', 'r', 'e'), DictionaryConcrete::CreateFromText(512, text.c_str(), nullptr));
        util = static_cast<QmvMediaUploadUtilConcrete*>(QmvMediaUploadUtil::Create(&game.defaultHeap));
        http.Serve("/upload", "stored");
        buffer.assign(65536, '\0');
    }
    void TearDown() override {
        // The helper's reference is dropped while the facade and the game's heap it was created
        // from are still there.
        util = nullptr;
        ContentTest::TearDown();
    }
    // A part starts with the line break after the preceding delimiter and ends with the next
    // delimiter, so parts can simply be concatenated once a body has opened with "--" and the
    // boundary.
    std::string Field(const std::string& name, const std::string& value) {
        return "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n--" + B;
    }
    // Returns the body as the server received it, not as the buffer holds it, so the checks cover
    // what really went over the wire.
    std::string Upload() {
        UploadRecorder r;
        util->Upload(&r);
        EXPECT_TRUE(PumpUntil([&] { return !r.events.empty(); }));
        EXPECT_EQ(r.events, std::vector<std::string>{"ok"});
        return http.LastPostBody();
    }

    RefPtr<QmvMediaUploadUtilConcrete> util;
    std::string buffer;
};

TEST_F(MediaUploadTest, AnImageWithoutDescriptionIsPostedAsTheServiceReadsIt) {
    // The local user of the Suspended group names the player: the lobby
    // login slot's name, the persona ("alice").
    InstallUserModules();
    // The user modules are installed before this change of state, since the local user comes with
    // the Suspended group.
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    facade->SetLobbyLoginSlotIndex(0);
    util->Init(buffer.data(), uint32_t(buffer.size()), QmvMediaUploadUtil::kImage);
    const std::string head = "--" + B + Field("mediaType", "IMAGE") + Field("gamerTag", "alice") + Field("Game", "zarn-pc") +
                             Field("Platform", "PC");
    // Init has already written the head into the buffer, so the room for media is 65536 less the
    // head and a further 60 bytes.
    EXPECT_EQ(util->GetMediaBufferSize(), 65536u - head.size() - 60u);
    char* media = util->GetMediaBuffer("shot.jpg");
    ASSERT_NE(media, nullptr);
    // The media is written straight through the returned pointer; SetMediaSize then says how much
    // of the room was used.
    memcpy(media, "JPEGDATA", 8);
    util->SetMediaSize(8);
    const std::string body = Upload();
    // Without a description the closing delimiter, marked by its trailing "--", comes directly
    // after the media.
    const std::string expected = head +
                                 "\r\nContent-Disposition: form-data; name=\"fileData\"; filename=\"shot.jpg\"\r\n"
                                 "Content-Type: image/jpeg\r\n\r\nJPEGDATA\r\n--" + B + "--";
    EXPECT_EQ(body, expected);
    const std::string header = http.LastPostHeader();
    EXPECT_NE(header.find("Content-Type: multipart/form-data; boundary=" + B + "\r\n"), std::string::npos);
    // The expected value is computed from the received body, so a signature taken over anything
    // but the exact bytes sent would not match.
    EXPECT_NE(header.find("X-Content-Signature: " + ExpectedSignature(body, "k3y+/=") + "\r\n"), std::string::npos);
    uint32_t done = 0, total = 0;
    // After success the progress stays at the end: 100 percent, with both counts equal to the full
    // multipart body rather than the 8 media bytes.
    EXPECT_EQ(util->GetProgress(&done, &total), 100u);
    EXPECT_EQ(done, body.size());
    EXPECT_EQ(total, body.size());
    // The key never shows in what the SDK printed.
    for (const std::string& p : game.debug.prints) EXPECT_EQ(p.find("k3y+/="), std::string::npos);
}

TEST_F(MediaUploadTest, AVideoWithItsDescriptionAndASignatureThatFollowsTheBody) {
    std::string first;
    // Two rounds on the same helper and buffer differ in one media byte, VIDEO1 against VIDEO2.
    // Calling Init again starts a new body.
    for (char last : {'1', '2'}) {
        util->Init(buffer.data(), uint32_t(buffer.size()), QmvMediaUploadUtil::kVideo);
        char* media = util->GetMediaBuffer("clip.vid");
        memcpy(media, "VIDEO", 5);
        media[5] = last;
        util->SetMediaSize(6);
        // The description's buffer is asked for only after SetMediaSize, because its part begins
        // where the media ends.
        char* xml = util->GetMetaDataBuffer("clip.xml");
        memcpy(xml, "<m/>", 4);
        util->SetMetaDataSize(4);
        const std::string body = Upload();
        EXPECT_NE(body.find(Field("mediaType", "VIDEO")), std::string::npos);
        EXPECT_NE(body.find("Content-Type: application/octet-stream\r\n\r\nVIDEO"), std::string::npos);
        EXPECT_NE(body.find("name=\"fileXMLData\"; filename=\"clip.xml\"\r\nContent-Type: text/xml\r\n\r\n<m/>\r\n--" + B + "--"),
                  std::string::npos);
        const std::string header = http.LastPostHeader();
        const size_t at = header.find("X-Content-Signature: ");
        ASSERT_NE(at, std::string::npos);
        const std::string signature = header.substr(at, header.find("\r\n", at) - at);
        // The first round stores its whole header line; the second must produce a different one,
        // which a signature independent of the media would not.
        if (first.empty())
            first = signature;
        else
            EXPECT_NE(signature, first);
    }
}

TEST_F(MediaUploadTest, UnknownTypesAndPartsOutOfOrderAreReported) {
    // 5 is no known media type: Init reports it, yet still writes the head, with an empty
    // mediaType value.
    util->Init(buffer.data(), uint32_t(buffer.size()), 5);
    EXPECT_EQ(game.debug.Count("Invalid type"), 1);
    // The buffer was filled with zeros, so reading it as a C string yields just the text that Init
    // wrote.
    EXPECT_NE(std::string(buffer.c_str()).find(Field("mediaType", "")), std::string::npos);
    util->SetMediaSize(4);
    EXPECT_EQ(game.debug.Count("Need to call GetMediaBuffer before calling SetMediaSize"), 1);
    util->GetMediaBuffer("a.jpg");
    // The media buffer has been handed out but its size never set, so the start of the next part
    // is not known yet.
    util->GetMetaDataBuffer("a.xml");
    EXPECT_EQ(game.debug.Count("Need to call SetMediaSize before calling GetMetaDataBuffer"), 1);

    // A new helper is needed here, as the first has already been through Init.
    RefPtr<QmvMediaUploadUtilConcrete> fresh =
        static_cast<QmvMediaUploadUtilConcrete*>(QmvMediaUploadUtil::Create(&game.defaultHeap));
    EXPECT_EQ(fresh->GetMediaBuffer("x"), nullptr);
    EXPECT_EQ(game.debug.Count("Need to call Init before calling GetMediaBuffer"), 1);
}

TEST_F(MediaUploadTest, ARefusedPostFails) {
    // Takes the place of the "stored" answer that SetUp gave this path.
    http.ServeStatus("/upload", 403, "no");
    util->Init(buffer.data(), uint32_t(buffer.size()), QmvMediaUploadUtil::kImage);
    memcpy(util->GetMediaBuffer("a.jpg"), "x", 1);
    util->SetMediaSize(1);
    UploadRecorder r;
    util->Upload(&r);
    ASSERT_TRUE(PumpUntil([&] { return !r.events.empty(); }));
    EXPECT_EQ(r.events, std::vector<std::string>{"failed"});
    // Starting from 7 shows that GetProgress really writes zeros after a failure instead of
    // leaving the arguments alone.
    uint32_t done = 7, total = 7;
    EXPECT_EQ(util->GetProgress(&done, &total), 0u);
    EXPECT_EQ(done + total, 0u);
}

}  // namespace
}  // namespace QuibTest
