/*
 * Tests CurlHttpClient against two local servers: LoopbackServer routes requests and records the
 * parsed ones, and RawRequestRecorder keeps the raw request bytes and counts connections. The
 * tests cover returning any status whole without following redirects, sending exactly the caller's
 * headers, multipart encoding, streaming parts from files, and the two deadline scopes. They also
 * check that time-outs are told apart from other failures, that a call records whether it reached
 * the server, that close() or destruction cancels running calls, that proxy variables are ignored,
 * and that plain http is refused when the client is built that way. Calls are coroutine tasks
 * driven by runTask. Some tests first spin the Qt event loop to reach a state before they finish a
 * task.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "loopback_server.h"
#include "platform/cancelled.h"
#include "platform/curl/curl_http_client.h"
#include "platform/http_failure.h"
#include "raw_request_recorder.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "test_files.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::RawRequestRecorder;
using test::runTask;
using test::ScopedVariable;

// A deadline that many milliseconds from now. It is built as each call is made, so each limit
// starts with its own call.
QDeadlineTimer in(std::chrono::milliseconds limit) {
    return QDeadlineTimer(limit);
}

// Finds the first header with this name, ignoring case, and returns an empty array when there is
// none. A missing header therefore looks the same as an empty value.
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
    // Joins the server's origin with a path; the origin is known only after start().
    QUrl url(const char* path) const { return QUrl(server_.origin() + path); }
    void start() { ASSERT_TRUE(server_.start()); }

    LoopbackServer server_;
    CurlHttpClient client_;
};

// Every status from 2xx to 5xx must come back as it is, with its headers and body, and no status
// is treated as an error.
TEST_F(HttpClientTest, AnswerOfAnyStatusComesBackWholeAndRedirectsAreNotFollowed) {
    server_.on("GET", R"(/status/(\d+))",
               [](const httplib::Request& request, httplib::Response& response) {
                   // The status comes from the digits in the path, so "/status/418" answers 418.
                   response.status = std::stoi(request.matches[1]);
                   response.set_header("X-Reply", "yes");
                   // Every reply carries a Location header, so a client that followed redirects
                   // would request /elsewhere after the 301 or 302. The check at the end looks for
                   // that.
                   response.set_header("Location", "/elsewhere");
                   // The server library would send a body after a 204 as well,
                   // which HTTP does not allow.
                   if (response.status != 204) {
                       response.set_content(
                           "{\"detail\": \"body of " + request.matches[1].str() + "\"}",
                           "application/json");
                   }
               });
    start();
    for (const int status :
         {200, 201, 204, 301, 302, 400, 401, 403, 404, 407, 409, 418, 422, 429, 500, 502, 503}) {
        SCOPED_TRACE(status);
        const QByteArray path = "/status/" + QByteArray::number(status);
        const HttpResponse response = runTask(client_.get(url(path.constData()), {}, in(5s)));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(headerOf(response, "x-reply"), "yes");
        // A 204 has no body, so its expected body is empty.
        EXPECT_EQ(response.body,
                  status == 204 ? QByteArray()
                                : "{\"detail\": \"body of " + QByteArray::number(status) + "\"}");
    }
    // No recorded request went to /elsewhere, so neither redirect was followed.
    for (const auto& request : server_.requests()) {
        EXPECT_NE(request.target, "/elsewhere");
    }
}

TEST_F(HttpClientTest, SendsTheCallersHeadersAndBodyAndKeepsNoCookies) {
    server_.on("POST", "/echo", [](const httplib::Request&, httplib::Response& response) {
        // The first reply sets a cookie. The second request must carry no Cookie header, so the
        // client keeps no cookies between calls.
        response.set_header("Set-Cookie", "session=abc");
        response.set_content("{}", "application/json");
    });
    start();
    const QByteArray body = "{\"name\":\"Алия\"}";
    runTask(client_.post(url("/echo"),
                         {{"Content-Type", "application/json"}, {"X-Client-Token", "secret"}}, body,
                         in(5s)));
    runTask(client_.post(url("/echo"), {{"User-Agent", "Caller/1.0"}}, "x", in(5s)));

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, body.toStdString());
    EXPECT_EQ(requests[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(requests[0].headers.find("X-Client-Token")->second, "secret");
    // The client adds no User-Agent of its own; one appears only when the caller passes it, as the
    // second request shows.
    EXPECT_EQ(requests[0].headers.count("User-Agent"), 0u);
    EXPECT_EQ(requests[1].headers.find("User-Agent")->second, "Caller/1.0");
    EXPECT_EQ(requests[1].headers.count("Cookie"), 0u);
}

TEST_F(HttpClientTest, MultipartKeepsThePartsInOrder) {
    server_.on("POST", "/form", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    start();
    // Each part has a name, content, an optional file name and a content type; a part with no file
    // name goes out as a plain form field.
    std::vector<MultipartPart> parts{
        {"phone", "+77011234567", std::nullopt, {}},
        {"attachments", QByteArray("\x00\xff bytes", 8), QString("отчёт \"1\".pdf"),
         "application/octet-stream"},
        {"comment", "Не включается", std::nullopt, {}},
    };
    const HttpResponse response = runTask(client_.postMultipart(
        url("/form"), {{"X-Client-Token", "secret"}}, parts, in(5s), DeadlineScope::wholeCall));
    EXPECT_EQ(response.status, 200);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& received = requests[0].parts;
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].name, "phone");
    EXPECT_EQ(received[0].content, "+77011234567");
    EXPECT_EQ(received[0].filename, "");
    EXPECT_EQ(received[1].name, "attachments");
    // Quotes in a file name are percent-encoded as %22 and never sent raw.
    EXPECT_EQ(received[1].filename, "отчёт %221%22.pdf") << "a quote cannot end the name";
    EXPECT_EQ(received[1].content_type, "application/octet-stream");
    EXPECT_EQ(received[1].content, std::string("\x00\xff bytes", 8));
    EXPECT_EQ(received[2].name, "comment");
    EXPECT_EQ(received[2].content, "Не включается");
    EXPECT_EQ(requests[0].headers.find("X-Client-Token")->second, "secret");
}

// The limit must cover the whole call. It must end a request that never gets headers and also one
// whose body keeps arriving, and both must be reported as HttpTimeout.
TEST_F(HttpClientTest, DeadlineCoversTheWholeCallAndIsToldApart) {
    server_.on("GET", "/hold", server_.hold());
    // Headers at once, then a byte now and then: never idle, never done.
    server_.on("GET", "/trickle", [](const httplib::Request&, httplib::Response& response) {
        // The reply declares 1000 bytes but writes one byte every 100 ms and stops after about 30
        // bytes. The connection is never idle and never complete, so only an overall deadline ends
        // the call.
        response.set_content_provider(1000, "text/plain",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          std::this_thread::sleep_for(100ms);
                                          return offset < 30 && sink.write("x", 1);
                                      });
    });
    start();
    for (const char* path : {"/hold", "/trickle"}) {
        SCOPED_TRACE(path);
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            runTask(client_.get(url(path), {}, in(500ms)));
            ADD_FAILURE() << "no time-out";
        } catch (const HttpTimeout& timeout) {
            // The request went out: the server may have taken it.
            EXPECT_FALSE(timeout.serverNotReached());
        }
        // The call takes at least the 500 ms limit and ends soon after it, rather than at the
        // server's pace.
        EXPECT_GE(elapsed.elapsed(), 500);
        EXPECT_LT(elapsed.elapsed(), test::wallClockBound(2'500));
    }
}

// A call that gets no complete response must throw HttpFailure but not HttpTimeout, and report
// correctly whether the server was reached.
TEST_F(HttpClientTest, NoCompleteResponseIsAFailureButNoTimeout) {
    server_.on("GET", "/truncated", [](const httplib::Request&, httplib::Response& response) {
        // The reply declares 100 bytes, writes 6, then stops, so the body is cut off short of its
        // declared length.
        response.set_content_provider(100, "application/json",
                                      [](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write("{\"ok\":", 6);
                                          return false;
                                      });
    });
    server_.on("GET", "/large", [](const httplib::Request&, httplib::Response& response) {
        // 64 KiB of spaces plus "{}", which is over the 16 KiB limit of the small client.
        response.set_content(std::string(64 * 1024, ' ') + "{}", "application/json");
    });
    server_.on("GET", "/many-headers", [](const httplib::Request&, httplib::Response& response) {
        // 64 headers of 1 KiB each, about 64 KiB of header data, which is also over the small
        // client's limit.
        for (int i = 0; i < 64; ++i) {
            response.set_header("X-Filler-" + std::to_string(i), std::string(1024, 'x'));
        }
        response.set_content("{}", "application/json");
    });
    start();
    // A client limited to 16 KiB of response; client_ uses the default limit.
    CurlHttpClient small(16 * 1024);
    // Only a call that never got as far as sending is told apart as one
    // that did not reach the server: it may be made again unchanged.
    const struct {
        const char* name;
        QUrl url;
        HttpHeaders headers;
        HttpClient& client;
        bool notReached = false;
    } cases[] = {
        {"connection refused", QUrl(LoopbackServer::refusingOrigin() + "/x"), {}, client_, true},
        {"name not found", QUrl("http://orvek-outbox-test.invalid/x"), {}, client_, true},
        {"truncated body", url("/truncated"), {}, client_},
        {"body over the limit", url("/large"), {}, small},
        {"headers over the limit", url("/many-headers"), {}, small},
        {"not http", QUrl("file:///etc/hostname"), {}, client_},
        {"header value of two lines", url("/large"), {{"X-Note", "a\r\nX-Injected: 1"}}, client_},
        {"header name with a colon", url("/large"), {{"X-Note: a", "b"}}, client_},
    };
    // The HttpTimeout handler comes first, so a time-out fails the case before the HttpFailure
    // handler could take it. Only the refused connection and the unknown name expect
    // serverNotReached; every other case, including the refused header name and value, expects
    // false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(c.client.get(c.url, c.headers, in(5s)));
            ADD_FAILURE() << "no failure";
        } catch (const HttpTimeout&) {
            ADD_FAILURE() << "taken for a time-out";
        } catch (const HttpFailure& failure) {
            EXPECT_EQ(failure.serverNotReached(), c.notReached);
        }
    }
}

// Closing and going end the calls at once, without touching the client
// again; after close() nothing more is sent.
TEST_F(HttpClientTest, RunningCallsAreCancelledWhenTheClientClosesOrGoes) {
    // There are four runs: the client is closed or destroyed, either before its request connects
    // or while the server holds it.
    server_.on("GET", "/hold", server_.hold());
    start();
    for (const bool closes : {false, true}) {
        for (const bool connected : {false, true}) {
            SCOPED_TRACE(closes ? "closed" : "gone");
            SCOPED_TRACE(connected ? "while the server holds the request" : "before it connects");
            const size_t before = server_.requests().size();
            auto client = std::make_unique<CurlHttpClient>();
            // The task is created but not yet driven. In the connected run, the loop below spins
            // the event loop until the server records the request or 5 s pass.
            QCoro::Task<HttpResponse> call = client->get(url("/hold"), {}, in(5s));
            const QDeadlineTimer patience(5s);
            while (connected && server_.requests().size() == before && !patience.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            if (closes) {
                client->close();
            } else {
                // Destroying the client while its task still exists; the task must still end with
                // Cancelled.
                client.reset();
            }
            QElapsedTimer elapsed;
            elapsed.start();
            // Cancelled must arrive well within 1 s, even though the held request would otherwise
            // wait out its 5 s deadline.
            EXPECT_THROW(runTask(std::move(call)), Cancelled);
            EXPECT_LT(elapsed.elapsed(), test::wallClockBound(1'000));
            if (closes) {
                // After close(), a new call on the same client fails at once with Cancelled.
                EXPECT_THROW(runTask(client->get(url("/hold"), {}, in(5s))), Cancelled);
            }
            // The server saw a request only in the connected runs, so nothing more went out after
            // closing or destroying the client.
            EXPECT_EQ(server_.requests().size(), before + (connected ? 1u : 0u));
        }
    }
}

// A stray proxy variable must not send the client token to someone else.
TEST_F(HttpClientTest, ProxyVariablesAreIgnored) {
    // Every proxy variable points at the recorder and both NO_PROXY spellings are removed. A
    // client that honoured any of them would connect to the recorder.
    server_.on("GET", "/direct", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    start();
    RawRequestRecorder proxy;
    ASSERT_TRUE(proxy.start());
    const QByteArray proxyOrigin = proxy.origin().toUtf8();
    // ScopedVariable puts each variable back when the test ends; the names are set in both lower
    // and upper case.
    const ScopedVariable variables[] = {
        {"http_proxy", proxyOrigin}, {"HTTPS_PROXY", proxyOrigin}, {"ALL_PROXY", proxyOrigin},
        {"all_proxy", proxyOrigin},  {"no_proxy", std::nullopt},   {"NO_PROXY", std::nullopt},
    };

    const HttpResponse response =
        runTask(client_.get(url("/direct"), {{"X-Client-Token", "secret"}}, in(5s)));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(server_.requests().size(), 1u);
    // The server got the request directly and the recorder got no connection at all.
    EXPECT_EQ(proxy.connections(), 0);
}

// A release build's client: an http:// address would carry the client token
// in the clear to whatever listens there, so the call fails before curl
// connects. https still goes out.
TEST(HttpClientHttpsOnlyTest, RefusesPlainHttpBeforeConnecting) {
    RawRequestRecorder server;
    ASSERT_TRUE(server.start());
    // Keeps the default response limit but sets plain http to refused.
    CurlHttpClient client(CurlHttpClient::kMaxResponseBytes, CurlHttpClient::PlainHttp::refused);
    const QString origin = server.origin();
    // An upper-case scheme, so the refusal cannot hang on a lower-case prefix match.
    const QString upperCase = QString(origin).replace("http://", "HTTP://");
    const HttpHeaders token{{"X-Client-Token", "secret"}};
    const std::vector<MultipartPart> parts{{"phone", "+77011234567", std::nullopt, {}}};
    const struct {
        const char* name;
        std::function<QCoro::Task<HttpResponse>()> call;
    } cases[] = {
        {"GET", [&] { return client.get(QUrl(origin + "/api/push/messages"), token, in(5s)); }},
        {"GET, scheme in capitals",
         [&] { return client.get(QUrl(upperCase + "/api/push/messages"), token, in(5s)); }},
        {"JSON POST",
         [&] { return client.post(QUrl(origin + "/api/app/register"), token, "{}", in(5s)); }},
        {"multipart POST",
         [&] {
             return client.postMultipart(QUrl(origin + "/api/requests/service"), token, parts,
                                         in(5s), DeadlineScope::wholeCall);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(c.call());
            ADD_FAILURE() << "no failure";
        } catch (const HttpTimeout&) {
            ADD_FAILURE() << "taken for a time-out";
        } catch (const HttpFailure&) {
        }
    }
    // Lets any pending connection reach the recorder before the count is checked, so zero means no
    // connection was made.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(server.requests().empty());

    // The same port over https: curl connects (and gets no TLS answer).
    const QString secure = QString(origin).replace("http://", "https://");
    // Same port over https. The recorder gives no TLS reply, so the call fails, but the connection
    // it made shows https is not refused.
    EXPECT_THROW(runTask(client.get(QUrl(secure + "/x"), {}, in(1s))), HttpFailure);
    const QDeadlineTimer patience(5s);
    // Waits up to 5 s for the recorder to count that connection.
    while (server.connections() == 0 && !patience.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(server.connections(), 1);
}

// The bytes on the wire: the caller's header lines in the caller's order,
// and of the transport's own only Host and what the body needs. All calls
// share one connection.
TEST(HttpClientWireTest, RequestsCarryExactlyTheCallersHeaders) {
    // The expected heads hold only Host, the caller's headers and Content-Length. Any Accept,
    // User-Agent, Expect or Transfer-Encoding line that curl might add would fail the comparison.
    RawRequestRecorder server;
    ASSERT_TRUE(server.start());
    CurlHttpClient client;
    const auto at = [&server](const char* path) { return QUrl(server.origin() + path); };
    // Host carries the origin's authority, meaning host and port.
    const QByteArray host = "Host: " + QUrl(server.origin()).authority().toUtf8();
    const QByteArray json = R"({"target":"windows_client"})";
    // 2 MiB, so the expected head shows that no Expect line goes out even past curl's threshold.
    const QByteArray large(2 * 1024 * 1024, 'x');
    const struct {
        const char* name;
        std::function<QCoro::Task<HttpResponse>()> call;
        QByteArrayList lines;
        QByteArray body;
    } cases[] = {
        {"GET with the client headers only",
         [&] {
             return client.get(at("/api/requests/history?phone=%2B7"),
                               {{"X-Client-Token", "secret"}}, in(5s));
         },
         {"GET /api/requests/history?phone=%2B7 HTTP/1.1", host, "X-Client-Token: secret"},
         {}},
        {"GET with its own agent text",
         [&] {
             return client.get(at("/reverse?format=jsonv2"),
                               {{"User-Agent", "ORVEK-Service-Windows/1.0"}}, in(5s));
         },
         {"GET /reverse?format=jsonv2 HTTP/1.1", host, "User-Agent: ORVEK-Service-Windows/1.0"},
         {}},
        {"GET with Accept and cache headers",
         [&] {
             return client.get(at("/api/app/version/windows_client?current_build=29"),
                               {{"Accept", "application/json"},
                                {"Cache-Control", "no-cache"},
                                {"Pragma", "no-cache"}},
                               in(5s));
         },
         {"GET /api/app/version/windows_client?current_build=29 HTTP/1.1", host,
          "Accept: application/json", "Cache-Control: no-cache", "Pragma: no-cache"},
         {}},
        {"JSON POST",
         [&] {
             return client.post(at("/api/app/register"),
                                {{"Content-Type", "application/json"},
                                 {"Accept", "application/json"},
                                 {"X-Client-Token", "secret"}},
                                json, in(5s));
         },
         {"POST /api/app/register HTTP/1.1", host, "Content-Type: application/json",
          "Accept: application/json", "X-Client-Token: secret",
          "Content-Length: " + QByteArray::number(json.size())},
         json},
        // Past 1 MiB curl would ask for "100 Continue" first.
        {"POST of a large body",
         [&] {
             return client.post(at("/upload"), {{"Content-Type", "application/octet-stream"}},
                                large, in(5s));
         },
         {"POST /upload HTTP/1.1", host, "Content-Type: application/octet-stream",
          "Content-Length: " + QByteArray::number(large.size())},
         large},
        {"POST without a type, with an empty header",
         [&] {
             // An empty header value goes out as "X-Empty:" with nothing after the colon.
             return client.post(at("/plain"), {{"X-Empty", ""}}, "x", in(5s));
         },
         {"POST /plain HTTP/1.1", host, "X-Empty:", "Content-Length: 1"},
         "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server.requests().size();
        const HttpResponse response = runTask(c.call());
        EXPECT_EQ(response.status, 200);
        ASSERT_EQ(server.requests().size(), before + 1);
        const RawRequestRecorder::Request& received = server.requests().back();
        // The head must equal the expected lines joined by CRLF, so the order and the set of lines
        // are both exact.
        EXPECT_EQ(received.head, c.lines.join("\r\n"));
        EXPECT_EQ(received.body, c.body);
    }

    // Names and file names with quotes and line breaks stay inside their quotes.
    const std::vector<MultipartPart> parts{
        {"phone", "+77011234567", std::nullopt, {}},
        {"attachments", QByteArray("\x00\xff", 2), QString("отчёт \"1\"\r\n.pdf"),
         "application/octet-stream"},
        {"comment \"x\"", "Не включается", std::nullopt, {}},
    };
    // The part names and the file name include quotes and a CRLF, so the test can see how they are
    // encoded.
    runTask(client.postMultipart(at("/api/requests/service"), {{"X-Client-Token", "secret"}}, parts,
                                 in(5s), DeadlineScope::wholeCall));
    ASSERT_FALSE(server.requests().empty());
    const RawRequestRecorder::Request& form = server.requests().back();
    // The $ anchors the match to the last head line, so Content-Type must come after
    // Content-Length.
    const QRegularExpressionMatch type =
        QRegularExpression("\r\nContent-Type: multipart/form-data; boundary=([-0-9A-Za-z]+)$")
            .match(QString::fromLatin1(form.head));
    ASSERT_TRUE(type.hasMatch()) << form.head.toStdString();
    // Each part starts with a delimiter line of "--" followed by the boundary.
    const QByteArray boundary = "--" + type.captured(1).toLatin1();
    EXPECT_EQ(form.head,
              QByteArrayList(
                  {"POST /api/requests/service HTTP/1.1", host, "X-Client-Token: secret",
                   "Content-Length: " + QByteArray::number(form.body.size()),
                   "Content-Type: multipart/form-data; boundary=" + type.captured(1).toLatin1()})
                  .join("\r\n"));
    // Quotes become %22 and CR LF become %0D%0A inside quoted names. Binary content goes out
    // unchanged, each part ends in CRLF, and the closing delimiter adds "--".
    EXPECT_EQ(form.body, boundary +
                             "\r\n"
                             "Content-Disposition: form-data; name=\"phone\"\r\n"
                             "\r\n"
                             "+77011234567\r\n" +
                             boundary +
                             "\r\n"
                             "Content-Disposition: form-data; name=\"attachments\"; "
                             "filename=\"отчёт %221%22%0D%0A.pdf\"\r\n"
                             "Content-Type: application/octet-stream\r\n"
                             "\r\n" +
                             QByteArray("\x00\xff", 2) + "\r\n" + boundary +
                             "\r\n"
                             "Content-Disposition: form-data; name=\"comment %22x%22\"\r\n"
                             "\r\n"
                             "Не включается\r\n" +
                             boundary + "--\r\n");
    // The recorder counted only one connection, so one kept-alive connection carried every call in
    // this test.
    EXPECT_EQ(server.connections(), 1) << "one connection for all calls";
}

// A file of this many bytes in a pattern that shows where a piece went missing.
QByteArray patternBytes(qsizetype size) {
    // Byte i is (7i + i/4093) & 0xff. For example, i = 1 gives 7, and i = 4093 gives 28652 & 0xff
    // = 236. Because the i/4093 term shifts the pattern every 4093 bytes, a dropped or repeated
    // block changes the bytes that follow it.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xff);
    }
    return bytes;
}

// The form's body with its boundary taken out, and the boundary.
QByteArray withoutBoundary(const RawRequestRecorder::Request& form) {
    // There is no $ here, because only the boundary text is needed.
    const QRegularExpressionMatch type =
        QRegularExpression("\r\nContent-Type: multipart/form-data; boundary=([-0-9A-Za-z]+)")
            .match(QString::fromLatin1(form.head));
    EXPECT_TRUE(type.hasMatch()) << form.head.toStdString();
    QByteArray body = form.body;
    // Every occurrence of the boundary becomes "BOUNDARY", so two forms with different boundaries
    // compare equal.
    return body.replace(type.captured(1).toLatin1(), "BOUNDARY");
}

// A file part read while the body goes out puts exactly the bytes on the
// wire that the same part held in memory would.
TEST(HttpClientStreamTest, StreamedFilesGoOutAsTheirBytesWithTheirLength) {
    QTemporaryDir folder;
    // Three MiB plus 17 bytes, enough that streaming has to read the file in many pieces.
    const QByteArray large = patternBytes(3 * 1024 * 1024 + 17);
    const QString largePath = folder.filePath("photo.jpg");
    const QString emptyPath = folder.filePath("empty.txt");
    test::writeFile(largePath, large);
    test::writeFile(emptyPath, {});
    RawRequestRecorder server;
    ASSERT_TRUE(server.start());
    CurlHttpClient client;

    // The in-memory form carries the bytes. The streamed form leaves the content empty and names
    // the file with backslashes, and an empty file is included in both.
    const auto parts = [&](bool streamed) {
        const auto file = [&](const QString& path, const QByteArray& bytes, const char* name) {
            MultipartPart part{"attachments", streamed ? QByteArray() : bytes, QString(name),
                               "application/octet-stream"};
            if (streamed) {
                // Windows form, as the application gives it.
                part.file = StreamedFile{QString(path).replace(u'/', u'\\')};
            }
            return part;
        };
        return std::vector<MultipartPart>{{"problem", "Не печатает", std::nullopt, {}},
                                          file(largePath, large, "photo.jpg"),
                                          file(emptyPath, {}, "empty.txt")};
    };
    // The first request is sent from memory and the second is streamed from the files.
    for (const bool streamed : {false, true}) {
        const HttpResponse response =
            runTask(client.postMultipart(QUrl(server.origin() + "/upload"), {}, parts(streamed),
                                         in(20s), DeadlineScope::wholeCall));
        EXPECT_EQ(response.status, 200);
    }
    ASSERT_EQ(server.requests().size(), 2u);
    const QByteArray expected = withoutBoundary(server.requests()[0]);
    EXPECT_TRUE(expected.contains(large));
    EXPECT_TRUE(withoutBoundary(server.requests()[1]) == expected)
        << "streamed and in-memory forms differ";
    // The streamed request's Content-Length equals the bytes actually sent, so it was worked out
    // before sending from the parts and the file sizes.
    EXPECT_TRUE(server.requests()[1].head.contains(
        "Content-Length: " + QByteArray::number(server.requests()[1].body.size())));
}

// A streamed file that cannot be opened must fail the call with HttpFailure before any connection
// is made.
TEST(HttpClientStreamTest, AFileThatCannotBeOpenedSendsNothing) {
    RawRequestRecorder server;
    ASSERT_TRUE(server.start());
    CurlHttpClient client;
    MultipartPart part{"attachments", {}, QString("gone.pdf"), "application/octet-stream"};
    // A backslash path that does not exist.
    part.file = StreamedFile{QStringLiteral("\\nowhere\\gone.pdf")};
    EXPECT_THROW(runTask(client.postMultipart(QUrl(server.origin() + "/upload"), {}, {part}, in(5s),
                                              DeadlineScope::wholeCall)),
                 HttpFailure);
    EXPECT_EQ(server.connections(), 0);
}

// The upload stalls part-way (the server stops reading); then the file
// changes, or the caller no longer wants it, and the sending goes on: the
// call fails at once and the server never gets the whole form.
TEST(HttpClientStreamTest, AnUploadEndsWhenItsFileChangesOrTheCallerStopsIt) {
    // 32 MiB, large enough that the sending stalls part-way while the recorder holds the body.
    const qsizetype size = 32 * 1024 * 1024;
    const QByteArray bytes = patternBytes(size);
    enum class Change { grows, shrinks, unwanted };
    for (const Change change : {Change::grows, Change::shrinks, Change::unwanted}) {
        SCOPED_TRACE(static_cast<int>(change));
        QTemporaryDir folder;
        const QString path = folder.filePath("video.mp4");
        test::writeFile(path, bytes);
        RawRequestRecorder server;
        ASSERT_TRUE(server.start());
        // The recorder stops reading /upload bodies until releaseHeld() is called.
        server.holdBodiesOf("/upload");
        CurlHttpClient client;
        bool wanted = true;
        MultipartPart part{"attachments", {}, QString("video.mp4"), "application/octet-stream"};
        // The second StreamedFile member asks whether the file is still wanted; it reads the local
        // flag by reference.
        part.file = StreamedFile{path, [&wanted] { return wanted; }};

        QCoro::Task<HttpResponse> call = client.postMultipart(
            QUrl(server.origin() + "/upload"), {}, {part}, in(30s), DeadlineScope::wholeCall);
        const QDeadlineTimer patience(10s);
        // Spins the event loop until the recorder reports a held body, waiting at most 10 s.
        while (!server.holding() && !patience.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_TRUE(server.holding());
        QFile file(path);
        switch (change) {
            case Change::grows:
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write("more");
                break;
            case Change::shrinks:
                // Cuts the file to half its size while part of it is already sent.
                ASSERT_TRUE(file.resize(size / 2));
                break;
            case Change::unwanted:
                wanted = false;
                break;
        }
        file.close();
        // Reading resumes, and the client then meets the grown file, the shorter file or a false
        // "wanted".
        server.releaseHeld();
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            runTask(std::move(call));
            ADD_FAILURE() << "the upload went through";
        } catch (const HttpTimeout&) {
            ADD_FAILURE() << "taken for a time-out";
        } catch (const HttpFailure&) {
        }
        EXPECT_LT(elapsed.elapsed(), test::wallClockBound(5000));
        // No complete request was recorded, so the server never got the whole form.
        EXPECT_TRUE(server.requests().empty());
    }
}

// Limited to the way to the headers, a call whose body trickles in for
// longer than the limit still ends whole; one that gets no headers in time
// ends by the limit.
TEST_F(HttpClientTest, ADeadlineUntilTheHeadersLetsTheBodyTakeItsTime) {
    // With DeadlineScope::untilHeaders the limit stops counting once the headers arrive.
    server_.on("POST", "/hold", server_.hold());
    server_.on("POST", "/trickle", [](const httplib::Request&, httplib::Response& response) {
        // Twelve bytes at 100 ms each take about 1.2 s, well past the 500 ms limit, yet the body
        // must arrive whole.
        response.set_content_provider(12, "text/plain",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          std::this_thread::sleep_for(100ms);
                                          return offset < 12 && sink.write("x", 1);
                                      });
    });
    start();
    const std::vector<MultipartPart> parts{{"problem", "x", std::nullopt, {}}};
    const HttpResponse response = runTask(
        client_.postMultipart(url("/trickle"), {}, parts, in(500ms), DeadlineScope::untilHeaders));
    EXPECT_EQ(response.body, QByteArray(12, 'x'));

    QElapsedTimer elapsed;
    elapsed.start();
    // The held request never gets headers, so the 500 ms limit ends it with HttpTimeout.
    EXPECT_THROW(runTask(client_.postMultipart(url("/hold"), {}, parts, in(500ms),
                                               DeadlineScope::untilHeaders)),
                 HttpTimeout);
    EXPECT_GE(elapsed.elapsed(), 500);
    // The time-out comes at the limit and not at some later point, such as when the body would
    // have finished.
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(2'500));
}

}  // namespace
}  // namespace orvek
