// What an HTTP answer is, for both ways the client fetches (the stream
// protocol and the HTTP client): only a 200 answer's bytes are the body; a
// GET's redirect is followed within the bound and the address rules, any
// other ends the fetch as failed with its status; a length past 32 bits is
// refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pellnet/protohttp.h"
#include "pellnet/protostream.h"
#include "pellnet/testing/http_fixture.h"

namespace http_answer_test {

struct Fetched {
    std::string bytes;
    bool ended = false;  // done or failed before the deadline
    bool failed = false;
    int32_t code = 0;
};

template <class Step>
bool PumpUntil(Step step) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!step()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Fetched Stream(const std::string& url) {
    Fetched out;
    ProtoStreamRefT* stream = ProtoStreamCreate(4096);
    if (stream == nullptr || ProtoStreamOpen(stream, url.c_str(), -1) != 0) {
        ProtoStreamDestroy(stream);
        out.ended = out.failed = true;
        return out;
    }
    out.ended = PumpUntil([&] {
        ProtoStreamUpdate(stream);
        char buffer[512];
        const int32_t got = ProtoStreamRecv(stream, buffer, sizeof buffer);
        if (got > 0) out.bytes.append(buffer, size_t(got));
        return got == PROTOSTREAM_ERR_DONE || got == PROTOSTREAM_ERR_FAILED;
    });
    out.failed = ProtoStreamStatus(stream, PELL_FOURCC('f', 'a', 'i', 'l'), nullptr, 0) == 1;
    out.code = ProtoStreamStatus(stream, PELL_FOURCC('c', 'o', 'd', 'e'), nullptr, 0);
    ProtoStreamDestroy(stream);
    return out;
}

Fetched Http(const std::string& url) {
    Fetched out;
    ProtoHttpRefT* http = ProtoHttpCreate(4096);
    if (http == nullptr || ProtoHttpGet(http, url.c_str(), 0) != 0) {
        ProtoHttpDestroy(http);
        out.ended = out.failed = true;
        return out;
    }
    out.ended = PumpUntil([&] {
        ProtoHttpUpdate(http);
        char buffer[512];
        const int32_t got = ProtoHttpRecv(http, buffer, 1, sizeof buffer);
        if (got > 0) out.bytes.append(buffer, size_t(got));
        return got == PROTOHTTP_RECVDONE || got == PROTOHTTP_RECVFAIL;
    });
    out.failed = ProtoHttpStatus(http, PELL_FOURCC('d', 'o', 'n', 'e'), nullptr, 0) == -1;
    out.code = ProtoHttpStatus(http, PELL_FOURCC('c', 'o', 'd', 'e'), nullptr, 0);
    ProtoHttpDestroy(http);
    return out;
}

std::string Redirect(int status, const std::string& location, const std::string& page = "<html>moved</html>") {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\n" +
           (location.empty() ? "" : "Location: " + location + "\r\n") +
           "Content-Length: " + std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

class HttpAnswerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        server.Serve("/file", kFile);
        server.ServeRaw("/moved", Redirect(302, "/file"));
        server.ServeRaw("/moved-for-good", Redirect(301, server.Url("/file")));
        server.ServeRaw("/see-other", Redirect(303, "file"));
        server.ServeRaw("/away", Redirect(302, "http://example.com/file"));
        server.ServeRaw("/elsewhere", Redirect(307, "https://127.0.0.1/file"));
        server.ServeRaw("/nowhere", Redirect(302, ""));
        server.ServeRaw("/loop-a", Redirect(302, "/loop-b"));
        server.ServeRaw("/loop-b", Redirect(302, "/loop-a"));
        // /hop0 -> /hop1 -> ... -> /hop5 -> /file: six redirects from /hop0.
        for (int i = 0; i < 6; ++i)
            server.ServeRaw("/hop" + std::to_string(i), Redirect(302, i == 5 ? "/file" : "/hop" + std::to_string(i + 1)));
        server.ServeStatus("/missing", 404, "<html>no such file</html>");
        server.ServeStatus("/created", 201, "<html>made</html>");
        server.ServeStatus("/not-modified", 304, "");
        server.ServeRaw("/continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " +
                                         std::to_string(sizeof kFile - 1) + "\r\nConnection: close\r\n\r\n" + kFile);
        server.ServeRaw("/interim-only", "HTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n");
        server.ServeRaw("/chunked",
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                        "9\r\nthe right\r\n6\r\n bytes\r\n0\r\n\r\n");
        server.ServeRaw("/huge", "HTTP/1.1 200 OK\r\nContent-Length: 4294967297\r\nConnection: close\r\n\r\nabc");
        server.ServeRaw("/past-31-bits",
                        "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\nConnection: close\r\n\r\nabc");
    }
    static constexpr char kFile[] = "the right bytes";
    pellnet::testing::HttpTestServer server;
};

TEST_F(HttpAnswerTest, OnlyTheFileIsTheFileWhicheverWayItIsFetched) {
    struct Case {
        const char* path;
        bool served;   // the file's bytes came, and nothing else
        int32_t code;  // the status the fetch ends with
    } cases[] = {
        {"/file", true, 200},           {"/moved", true, 200},         {"/moved-for-good", true, 200},
        {"/see-other", true, 200},      {"/hop1", true, 200},          {"/continue", true, 200},
        {"/chunked", true, 200},        {"/away", false, 302},         {"/elsewhere", false, 307},
        {"/nowhere", false, 302},       {"/loop-a", false, 302},       {"/hop0", false, 302},
        {"/missing", false, 404},       {"/created", false, 201},      {"/not-modified", false, 304},
        {"/interim-only", false, 0},    {"/huge", false, 200},         {"/past-31-bits", false, 200},
        {"/no-such-path", false, 404},
    };
    for (const Case& c : cases) {
        for (const bool stream : {true, false}) {
            SCOPED_TRACE(std::string(c.path) + (stream ? " (stream)" : " (http)"));
            const Fetched fetched = stream ? Stream(server.Url(c.path)) : Http(server.Url(c.path));
            ASSERT_TRUE(fetched.ended);
            EXPECT_EQ(fetched.failed, !c.served);
            // A redirect's page, an error page or a cut length is never handed on.
            EXPECT_EQ(fetched.bytes, c.served ? kFile : "");
            if (c.code != 0) {
                EXPECT_EQ(fetched.code, c.code);
            }
        }
    }
}

// A POST's redirect is not followed: its body cannot be sent again.
TEST_F(HttpAnswerTest, APostIsNeverRedirected) {
    ProtoHttpRefT* http = ProtoHttpCreate(4096);
    ASSERT_NE(http, nullptr);
    const std::string body = "A=1";
    ASSERT_EQ(ProtoHttpPost(http, server.Url("/moved").c_str(), body.data(), int32_t(body.size()), 0),
              int32_t(body.size()));
    std::string bytes;
    ASSERT_TRUE(PumpUntil([&] {
        ProtoHttpUpdate(http);
        char buffer[256];
        const int32_t got = ProtoHttpRecv(http, buffer, 1, sizeof buffer);
        if (got > 0) bytes.append(buffer, size_t(got));
        return got < 0;
    }));
    EXPECT_EQ(ProtoHttpStatus(http, PELL_FOURCC('d', 'o', 'n', 'e'), nullptr, 0), -1);
    EXPECT_EQ(ProtoHttpStatus(http, PELL_FOURCC('c', 'o', 'd', 'e'), nullptr, 0), 302);
    EXPECT_EQ(bytes, "");
    ProtoHttpDestroy(http);
}

}  // namespace http_answer_test
