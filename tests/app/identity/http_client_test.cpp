/*
 * Tests QtHttpClient against a LoopbackServer on the loopback address. Each case registers
 * handlers, starts the server, runs a client call to completion with runTask, and checks either
 * the HttpResponse or the requests the server recorded. Together the cases pin down four things.
 * Any status comes back as a response rather than an error, and redirects are not followed. The
 * caller's headers and multipart parts arrive as sent. The deadline bounds the whole call and
 * throws HttpTimeout. Other incomplete replies throw HttpFailure but not HttpTimeout.
 */
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "http_failure.h"
#include "loopback_server.h"
#include "qt_http_client.h"
#include "run_task.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::runTask;

// Turns a duration into a deadline counted from now, so each call gets its own limit from the
// moment it is made.
QDeadlineTimer in(std::chrono::milliseconds limit) {
    return QDeadlineTimer(limit);
}

// Header names are compared without case. The first matching header wins, and an empty array comes
// back when there is none.
QByteArray headerOf(const HttpResponse& response, const QByteArray& name) {
    for (const auto& [key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

class HttpClientTest : public testing::Test {
protected:
    QUrl url(const char* path) const { return QUrl(server_.origin() + path); }
    // Each test registers its handlers with on() before calling this.
    void start() { ASSERT_TRUE(server_.start()); }

    LoopbackServer server_;
    QtHttpClient client_;
};

TEST_F(HttpClientTest, AnswerOfAnyStatusComesBackWholeAndRedirectsAreNotFollowed) {
    // The route captures the status digits, so /status/418 answers with status 418. Every reply
    // also carries a Location header, which a client that followed redirects would chase to
    // /elsewhere.
    server_.on("GET", R"(/status/(\d+))",
               [](const httplib::Request& request, httplib::Response& response) {
                   response.status = std::stoi(request.matches[1]);
                   response.set_header("X-Reply", "yes");
                   response.set_header("Location", "/elsewhere");
                   response.set_content(
                       "{\"detail\": \"body of " + request.matches[1].str() + "\"}",
                       "application/json");
               });
    start();
    for (const int status :
         {200, 201, 204, 301, 302, 400, 401, 403, 404, 407, 409, 418, 422, 429, 500, 502, 503}) {
        SCOPED_TRACE(status);
        const QByteArray path = "/status/" + QByteArray::number(status);
        const HttpResponse response = runTask(client_.get(url(path.constData()), {}, in(5s)));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(headerOf(response, "x-reply"), "yes");
        // A 204 reply carries no body, so the body is compared only for the other statuses.
        if (status != 204) {
            EXPECT_EQ(response.body,
                      "{\"detail\": \"body of " + QByteArray::number(status) + "\"}");
        }
    }
    // No request for /elsewhere reaching the server shows that the 301 and 302 replies were
    // returned as they are and not followed.
    for (const auto& request : server_.requests()) {
        EXPECT_NE(request.target, "/elsewhere");
    }
}

TEST_F(HttpClientTest, SendsTheCallersHeadersAndBodyAndKeepsNoCookies) {
    server_.on("POST", "/echo", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "session=abc");
        response.set_content("{}", "application/json");
    });
    start();
    const QByteArray body = "{\"name\":\"Алия\"}";
    runTask(client_.post(url("/echo"),
                         {{"Content-Type", "application/json"}, {"X-Client-Token", "secret"}}, body,
                         in(5s)));
    // The second call sets its own User-Agent and comes after a reply that carried Set-Cookie. It
    // therefore checks both that a caller's User-Agent is used and that the cookie is not sent
    // back.
    runTask(client_.post(url("/echo"), {{"User-Agent", "Caller/1.0"}}, "x", in(5s)));

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, body.toStdString());
    EXPECT_EQ(requests[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(requests[0].headers.find("X-Client-Token")->second, "secret");
    // Qt's HTTP layer fills in its own default; nothing of the client's goes there.
    EXPECT_EQ(requests[0].headers.find("User-Agent")->second, "Mozilla/5.0");
    EXPECT_EQ(requests[1].headers.find("User-Agent")->second, "Caller/1.0");
    EXPECT_EQ(requests[1].headers.count("Cookie"), 0u);
}

TEST_F(HttpClientTest, MultipartKeepsThePartsInOrder) {
    server_.on("POST", "/form", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    start();
    // The middle part holds a NUL and a 0xff byte (8 bytes in all), so binary content must pass
    // unchanged. Its file name has quotes and non-ASCII letters. Parts without a file name pass
    // std::nullopt.
    std::vector<MultipartPart> parts{
        {"phone", "+77011234567", std::nullopt, {}},
        {"attachments", QByteArray("\x00\xff bytes", 8), QString("отчёт \"1\".pdf"),
         "application/octet-stream"},
        {"comment", "Не включается", std::nullopt, {}},
    };
    const HttpResponse response =
        runTask(client_.postMultipart(url("/form"), {{"X-Client-Token", "secret"}}, parts, in(5s)));
    EXPECT_EQ(response.status, 200);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& received = requests[0].parts;
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].name, "phone");
    EXPECT_EQ(received[0].content, "+77011234567");
    EXPECT_EQ(received[0].filename, "");
    EXPECT_EQ(received[1].name, "attachments");
    // Quotes in a file name arrive encoded as %22.
    EXPECT_EQ(received[1].filename, "отчёт %221%22.pdf") << "a quote cannot end the name";
    EXPECT_EQ(received[1].content_type, "application/octet-stream");
    EXPECT_EQ(received[1].content, std::string("\x00\xff bytes", 8));
    EXPECT_EQ(received[2].name, "comment");
    EXPECT_EQ(received[2].content, "Не включается");
    EXPECT_EQ(requests[0].headers.find("X-Client-Token")->second, "secret");
}

TEST_F(HttpClientTest, DeadlineCoversTheWholeCallAndIsToldApart) {
    // The /trickle route below sends at most 30 single bytes, 100 ms apart, which takes about 3 s.
    // It then stops short of the 1000 announced bytes, so it outlasts the 500 ms deadline without
    // ever going idle.
    server_.on("GET", "/hold", server_.hold());
    // Headers at once, then a byte now and then: never idle, never done.
    server_.on("GET", "/trickle", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(1000, "text/plain",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          std::this_thread::sleep_for(100ms);
                                          return offset < 30 && sink.write("x", 1);
                                      });
    });
    start();
    // Both paths must throw HttpTimeout no sooner than 500 ms and well before 2.5 s. /trickle
    // shows that the deadline covers the whole call and not just the gaps between bytes.
    for (const char* path : {"/hold", "/trickle"}) {
        SCOPED_TRACE(path);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_THROW(runTask(client_.get(url(path), {}, in(500ms))), HttpTimeout);
        EXPECT_GE(elapsed.elapsed(), 500);
        EXPECT_LT(elapsed.elapsed(), 2'500);
    }
}

TEST_F(HttpClientTest, NoCompleteResponseIsAFailureButNoTimeout) {
    server_.on("GET", "/truncated", [](const httplib::Request&, httplib::Response& response) {
        // Announces 100 bytes, sends 6 and returns false, so the connection ends with the body
        // short.
        response.set_content_provider(100, "application/json",
                                      [](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write("{\"ok\":", 6);
                                          return false;
                                      });
    });
    server_.on("GET", "/large", [](const httplib::Request&, httplib::Response& response) {
        // 64 KiB of spaces plus "{}" makes a 65,538-byte body, which is larger than the 16 * 1024
        // = 16,384 given to the client named small below.
        response.set_content(std::string(64 * 1024, ' ') + "{}", "application/json");
    });
    start();
    // small is the client used only for the over-the-limit case. The other cases go through
    // client_.
    QtHttpClient small(16 * 1024);
    const struct {
        const char* name;
        QUrl url;
        HttpClient& client;
    } cases[] = {
        {"connection refused", QUrl(LoopbackServer::refusingOrigin() + "/x"), client_},
        {"truncated body", url("/truncated"), client_},
        {"body over the limit", url("/large"), small},
    };
    // Every case must throw. HttpTimeout is caught before HttpFailure, so a timeout is reported as
    // a failure even if it is also an HttpFailure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(c.client.get(c.url, {}, in(5s)));
            ADD_FAILURE() << "no failure";
        } catch (const HttpTimeout&) {
            ADD_FAILURE() << "taken for a time-out";
        } catch (const HttpFailure&) {
        }
    }
}

}  // namespace
}  // namespace orvek
