/*
 * Carries out HTTP requests on a QNetworkAccessManager as coroutines that wait on a ChangeWait fed
 * by the reply's signals. get, post and postMultipart each build a request through request(),
 * which turns off Qt's cookie handling and copies the caller's headers. Each then hands the
 * started reply to exchange(), which owns it from then on. exchange() waits until the reply
 * finishes, the deadline passes, too many bytes arrive or the manager deletes the reply. It then
 * turns the outcome into an HttpResponse or throws HttpFailure or HttpTimeout, and a scope guard
 * disconnects, aborts and schedules deletion of any reply still alive, on every exit.
 */
#include "qt_http_client.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

#include "change_wait.h"
#include "http_failure.h"

namespace orvek {

namespace {

// Qt reports a status outside 200-299 as an error as well; such a reply
// still carries the server's whole response.
bool isStatusError(QNetworkReply::NetworkError error) {
    // The ranges rely on Qt grouping the content errors and the server errors in contiguous blocks
    // of the NetworkError enum.
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

bool carriesResponse(const QNetworkReply& reply) {
    const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // Both parts are needed. An error with no status attribute means no response came back. A
    // status alongside some other error, such as a connection broken mid-body, leaves an
    // incomplete response.
    return hasStatus && (reply.error() == QNetworkReply::NoError || isStatusError(reply.error()));
}

// A quoted parameter of "Content-Disposition" as browsers write it, so that
// no name can end the quotes or the header line.
QByteArray quotedParameter(const QString& value) {
    QByteArray bytes = value.toUtf8();
    // For example, the name a"b becomes "a%22b", and a line break inside a file name becomes
    // %0D%0A within the quotes.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

QHttpPart formPart(const MultipartPart& part) {
    QByteArray disposition = "form-data; name=" + quotedParameter(part.name);
    if (part.fileName) {
        disposition += "; filename=" + quotedParameter(*part.fileName);
    }
    QHttpPart formPart;
    formPart.setRawHeader("Content-Disposition", disposition);
    if (!part.contentType.isEmpty()) {
        formPart.setRawHeader("Content-Type", part.contentType);
    }
    formPart.setBody(part.content);
    return formPart;
}

}  // namespace

QtHttpClient::QtHttpClient(qint64 maxResponseBytes) : maxResponseBytes_(maxResponseBytes) {
    // Redirects come back to the caller as they are, not followed behind its back.
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QNetworkRequest QtHttpClient::request(const QUrl& url, const HttpHeaders& headers) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    return request;
}

QCoro::Task<HttpResponse> QtHttpClient::get(QUrl url, HttpHeaders headers,
                                            QDeadlineTimer deadline) {
    co_return co_await exchange(manager_.get(request(url, headers)), deadline);
}

QCoro::Task<HttpResponse> QtHttpClient::post(QUrl url, HttpHeaders headers, QByteArray body,
                                             QDeadlineTimer deadline) {
    co_return co_await exchange(manager_.post(request(url, headers), body), deadline);
}

QCoro::Task<HttpResponse> QtHttpClient::postMultipart(QUrl url, HttpHeaders headers,
                                                      std::vector<MultipartPart> parts,
                                                      QDeadlineTimer deadline) {
    // Made on the heap and parented to the reply below, so it stays alive while the upload reads
    // from it and is deleted with the reply.
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const MultipartPart& part : parts) {
        form->append(formPart(part));
    }
    QNetworkReply* reply = manager_.post(request(url, headers), form);
    form->setParent(reply);
    co_return co_await exchange(reply, deadline);
}

QCoro::Task<HttpResponse> QtHttpClient::exchange(QNetworkReply* started, QDeadlineTimer deadline) {
    // The manager deletes its replies when it goes; this call must notice.
    const QPointer<QNetworkReply> reply(started);
    const qint64 maxBytes = maxResponseBytes_;
    bool tooLarge = false;
    ChangeWait change;
    const QMetaObject::Connection finished = QObject::connect(
        started, &QNetworkReply::finished, started, [&change] { change.notify(); });
    const QMetaObject::Connection arriving = QObject::connect(
        started, &QNetworkReply::readyRead, started, [&change, &tooLarge, started, maxBytes] {
            // bytesAvailable counts everything buffered and unread, and nothing reads before the
            // finish. With a cap of 10, a 4-byte chunk and then an 8-byte chunk give 12 and end
            // the wait.
            if (started->bytesAvailable() > maxBytes) {
                tooLarge = true;
                change.notify();
            }
        });
    const auto release = qScopeGuard([reply, finished, arriving] {
        if (reply) {
            // This call no longer listens, also not while the reply aborts.
            QObject::disconnect(finished);
            QObject::disconnect(arriving);
            reply->abort();
            reply->deleteLater();
        }
    });

    bool inTime = true;
    // Each wake re-checks all four exits; change.next gives false once the deadline has passed.
    while (reply && !reply->isFinished() && !tooLarge && inTime) {
        inTime = co_await change.next(deadline);
    }
    if (!reply) {
        throw HttpFailure("HTTP client closed during the call");
    }
    if (tooLarge) {
        throw HttpFailure("HTTP response too large");
    }
    // Only the deadline can have ended the loop here, since the other exits are handled above.
    if (!reply->isFinished()) {
        throw HttpTimeout();
    }
    if (!carriesResponse(*reply)) {
        throw HttpFailure("HTTP call failed: " + reply->errorString().toStdString());
    }
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        response.headers.append({name, value});
    }
    response.body = reply->readAll();
    // The readyRead check only sees what was buffered at each signal, so the whole body is
    // measured once more.
    if (response.body.size() > maxBytes) {
        throw HttpFailure("HTTP response too large");
    }
    co_return response;
}

}  // namespace orvek
