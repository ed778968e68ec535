#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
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

// A file whose content goes out in pieces, read while the request's body is
// sent, so that it never sits in memory whole.
struct StreamedFile {
    // Windows form; turned into the native form when the file is opened.
    QString path;
    // Asked before each piece is read; false ends the call with HttpFailure.
    // The caller's way to stop an upload whose files no longer stand.
    std::function<bool()> keepReading = {};
};

// One part of a multipart form: a text field, or a file when fileName is set.
struct MultipartPart {
    QString name;
    QByteArray content;
    std::optional<QString> fileName;
    // Sent as the part's "Content-Type" when not empty.
    QByteArray contentType;
    // When set, the part's content is this file's instead of content. Its
    // size is taken when the call starts; the call ends with HttpFailure,
    // before anything is sent, when the file cannot be opened, and during the
    // upload when its size has changed by the time a piece is read.
    std::optional<StreamedFile> file = std::nullopt;
};

// How much of a call its deadline covers.
enum class DeadlineScope {
    // From connecting to the last byte of the response's body.
    wholeCall,
    // Sending the whole request and receiving the response's status and
    // headers; the body is then read to its end without a limit.
    untilHeaders,
};

// HTTP calls that end by their deadline at the latest, or, for a call whose
// deadline covers only the way to the response's headers, by then. A request
// carries the caller's headers and only what HTTP itself needs besides;
// redirects are not followed but returned as they are. Every call throws
// HttpTimeout when the deadline passes first and HttpFailure when no
// complete response arrives.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers,
                                          QDeadlineTimer deadline) = 0;
    // The body is sent as it is; the caller names its type in the headers.
    virtual QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body,
                                           QDeadlineTimer deadline) = 0;
    // A "multipart/form-data" body with the parts in the order given; the
    // deadline covers what scope says.
    virtual QCoro::Task<HttpResponse> postMultipart(QUrl url, HttpHeaders headers,
                                                    std::vector<MultipartPart> parts,
                                                    QDeadlineTimer deadline,
                                                    DeadlineScope scope) = 0;
};

}  // namespace orvek
