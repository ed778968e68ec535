#pragma once

#include <curl/curl.h>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "platform/change_wait.h"
#include "platform/http_client.h"

namespace orvek {

class CurlMulti;

// One HTTP exchange on its own curl easy handle: the request exactly as the
// caller gave it, the response as it arrives, and how the exchange ended.
// On the wire go the caller's headers and only what HTTP itself needs (Host,
// Content-Length, a form's Content-Type with its boundary); curl's own
// defaults ("Accept: */*", "Expect: 100-continue", a form-encoded
// Content-Type) are taken out unless the caller gives that header. Only
// https (and http where the rules allow it), no proxy from the environment,
// no redirects followed, no cookies, TLS verified.
class CurlTransfer {
public:
    // What every transfer of one client keeps to.
    struct Rules {
        qint64 maxResponseBytes;
        bool plainHttp;  // http besides https
    };

    // Each throws HttpFailure when the request cannot be made as given (an
    // address whose scheme the rules refuse, a header that is not one line, a
    // form curl refuses); nothing is sent then.
    static std::unique_ptr<CurlTransfer> get(const QUrl& url, const HttpHeaders& headers,
                                             const Rules& rules);
    static std::unique_ptr<CurlTransfer> post(const QUrl& url, const HttpHeaders& headers,
                                              QByteArray body, const Rules& rules);
    // A form's parts in the order given. A file part without a content type
    // gets the one curl derives from its file name's extension, if any. A
    // part with a streamed file is opened here (HttpFailure when it cannot
    // be) and read in pieces as curl sends it.
    static std::unique_ptr<CurlTransfer> postForm(const QUrl& url, const HttpHeaders& headers,
                                                  const std::vector<MultipartPart>& parts,
                                                  const Rules& rules);

    // Leaves the multi first, if it is still in one.
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Until the transfer has ended or the deadline has passed; a transfer
    // still running then leaves its multi. With DeadlineScope::untilHeaders
    // the deadline no longer counts once the final response's headers are in.
    QCoro::Task<void> end(QDeadlineTimer deadline, DeadlineScope scope = DeadlineScope::wholeCall);
    // The whole response. Throws Cancelled when its multi let it go,
    // HttpTimeout when the deadline passed first, HttpFailure for every other
    // end without a complete response.
    HttpResponse response() const;

private:
    friend class CurlMulti;
    struct SlistDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    struct MimeDeleter {
        void operator()(curl_mime* mime) const { curl_mime_free(mime); }
    };
    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    // What follows the request's headers; curl adds headers of its own for it.
    enum class Body { none, plain, form };
    // A form part's file, read as curl asks for its content.
    struct FileSource;

    CurlTransfer(const QUrl& url, const HttpHeaders& headers, Body body, const Rules& rules);
    // The header lines to give curl; throws HttpFailure for a header that is
    // not one valid line.
    static QByteArrayList headerLines(const HttpHeaders& headers, Body body);

    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onFileRead(char* buffer, size_t size, size_t count, void* source);
    static int onFileSeek(void* source, curl_off_t offset, int origin);
    // False once the response has grown past its limit.
    bool count(size_t bytes);

    // For CurlMulti.
    CURL* handle() const { return easy_.get(); }
    void finish(CURLcode result);
    void abandon();

    // Declared before the easy handle, which uses them and goes first; the
    // files before the form, which reads them.
    std::unique_ptr<curl_slist, SlistDeleter> requestHeaders_;
    std::vector<std::unique_ptr<FileSource>> files_;
    std::unique_ptr<curl_mime, MimeDeleter> form_;
    QByteArray requestBody_;
    std::unique_ptr<CURL, EasyDeleter> easy_;

    qint64 maxResponseBytes_;
    qint64 receivedBytes_ = 0;
    QByteArray body_;
    // The final response's status line and headers are all in.
    bool headersReceived_ = false;

    // Set while the transfer runs in a multi.
    CurlMulti* multi_ = nullptr;
    // Curl's word once the transfer has ended.
    std::optional<CURLcode> result_;
    // The multi let it go while it ran: the client closed or went.
    bool abandoned_ = false;
    ChangeWait change_;
};

}  // namespace orvek
