#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "http_client.h"

namespace orvek {

// HTTP over QNetworkAccessManager. Each call's deadline covers the whole
// exchange, from sending to the last byte of the body. Cookies are neither
// kept nor sent. Qt's HTTP layer itself adds its connection headers and,
// when the caller sets none, "User-Agent: Mozilla/5.0".
class QtHttpClient final : public HttpClient {
public:
    // A larger body ends the call with HttpFailure instead of taking memory.
    static constexpr qint64 kMaxResponseBytes = 32 * 1024 * 1024;

    explicit QtHttpClient(qint64 maxResponseBytes = kMaxResponseBytes);

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers, QDeadlineTimer deadline) override;
    QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body,
                                   QDeadlineTimer deadline) override;
    QCoro::Task<HttpResponse> postMultipart(QUrl url, HttpHeaders headers,
                                            std::vector<MultipartPart> parts,
                                            QDeadlineTimer deadline) override;

private:
    static QNetworkRequest request(const QUrl& url, const HttpHeaders& headers);
    // Waits for the reply, which it owns from now on, and takes its response.
    QCoro::Task<HttpResponse> exchange(QNetworkReply* reply, QDeadlineTimer deadline);

    QNetworkAccessManager manager_;
    qint64 maxResponseBytes_;
};

}  // namespace orvek
