#pragma once

#include <memory>

#include "platform/curl/curl_multi.h"
#include "platform/http_client.h"
#include "platform/settings.h"

namespace orvek {

class CurlTransfer;

// HTTP over libcurl, driven by the Qt event loop on the calling thread. A
// request carries exactly the caller's headers and what HTTP itself needs;
// the transport adds no "User-Agent", "Accept" or "Expect" of its own. Each
// call's deadline covers the whole exchange, from connecting to the last
// byte of the body, unless a multipart call limits it to the way to the
// response's headers. A form's file parts are read from their files in
// pieces as curl sends them, on the calling thread. Calls still running when the client closes or
// goes end with Cancelled, and so does every call after close().
class CurlHttpClient final : public HttpClient {
public:
    // A larger response ends the call with HttpFailure instead of taking memory.
    static constexpr qint64 kMaxResponseBytes = 32 * 1024 * 1024;

    // Plain http only reaches the development server on loopback; refused, a
    // call to an http:// address fails with HttpFailure before anything is
    // sent. Only a development build allows it.
    enum class PlainHttp { refused, allowed };
    static constexpr PlainHttp kBuildPlainHttp =
        kDevelopmentBuild ? PlainHttp::allowed : PlainHttp::refused;

    explicit CurlHttpClient(qint64 maxResponseBytes = kMaxResponseBytes,
                            PlainHttp plainHttp = kBuildPlainHttp);

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers, QDeadlineTimer deadline) override;
    QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body,
                                   QDeadlineTimer deadline) override;
    QCoro::Task<HttpResponse> postMultipart(QUrl url, HttpHeaders headers,
                                            std::vector<MultipartPart> parts,
                                            QDeadlineTimer deadline, DeadlineScope scope) override;

    // Ends every running call and refuses new ones: the application is closing.
    void close();

private:
    // Runs the transfer to its end; the client may be gone by then.
    QCoro::Task<HttpResponse> exchange(std::unique_ptr<CurlTransfer> transfer,
                                       QDeadlineTimer deadline,
                                       DeadlineScope scope = DeadlineScope::wholeCall);

    CurlMulti multi_;
    qint64 maxResponseBytes_;
    PlainHttp plainHttp_;
    bool closed_ = false;
};

}  // namespace orvek
