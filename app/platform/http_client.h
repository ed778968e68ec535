#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

// Header names and values as they go on the wire, in the order given.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// What the server answered, whatever its status.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
};

// One part of a multipart form: a text field, or a file when fileName is set.
struct MultipartPart {
    QString name;
    QByteArray content;
    std::optional<QString> fileName;
    // Sent as the part's "Content-Type" when not empty.
    QByteArray contentType;
};

// HTTP calls that end by their deadline at the latest. A request carries the
// caller's headers and only what HTTP itself needs besides; redirects are not
// followed but returned as they are. Every call throws HttpTimeout when the
// deadline passes first and HttpFailure when no complete response arrives.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers,
                                          QDeadlineTimer deadline) = 0;
    // The body is sent as it is; the caller names its type in the headers.
    virtual QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body,
                                           QDeadlineTimer deadline) = 0;
    // A "multipart/form-data" body with the parts in the order given.
    virtual QCoro::Task<HttpResponse> postMultipart(QUrl url, HttpHeaders headers,
                                                    std::vector<MultipartPart> parts,
                                                    QDeadlineTimer deadline) = 0;
};

}  // namespace orvek
