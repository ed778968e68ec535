/*
 * Implements the HTTP client on libcurl transfers. get, post and postMultipart each build a
 * transfer carrying the response size cap and the plain-HTTP permission, then hand it to exchange.
 * exchange adds the transfer to the shared multi handle and awaits its end. close() marks the
 * client closed and abandons every transfer, so each later exchange throws Cancelled.
 */
#include "platform/curl/curl_http_client.h"

#include "platform/cancelled.h"
#include "platform/curl/curl_transfer.h"
#include "platform/http_failure.h"

namespace orvek {

CurlHttpClient::CurlHttpClient(qint64 maxResponseBytes, PlainHttp plainHttp)
    : maxResponseBytes_(maxResponseBytes), plainHttp_(plainHttp) {
}

// Each transfer is made in a named local first: g++ 12 mishandles some
// temporaries of a co_await expression.
QCoro::Task<HttpResponse> CurlHttpClient::get(QUrl url, HttpHeaders headers,
                                              QDeadlineTimer deadline) {
    std::unique_ptr<CurlTransfer> transfer =
        CurlTransfer::get(url, headers, {maxResponseBytes_, plainHttp_ == PlainHttp::allowed});
    co_return co_await exchange(std::move(transfer), deadline);
}

QCoro::Task<HttpResponse> CurlHttpClient::post(QUrl url, HttpHeaders headers, QByteArray body,
                                               QDeadlineTimer deadline) {
    std::unique_ptr<CurlTransfer> transfer = CurlTransfer::post(
        url, headers, std::move(body), {maxResponseBytes_, plainHttp_ == PlainHttp::allowed});
    co_return co_await exchange(std::move(transfer), deadline);
}

QCoro::Task<HttpResponse> CurlHttpClient::postMultipart(QUrl url, HttpHeaders headers,
                                                        std::vector<MultipartPart> parts,
                                                        QDeadlineTimer deadline,
                                                        DeadlineScope scope) {
    std::unique_ptr<CurlTransfer> transfer = CurlTransfer::postForm(
        url, headers, parts, {maxResponseBytes_, plainHttp_ == PlainHttp::allowed});
    // Only the multipart upload passes a deadline scope; get and post use exchange's default.
    co_return co_await exchange(std::move(transfer), deadline, scope);
}

QCoro::Task<HttpResponse> CurlHttpClient::exchange(std::unique_ptr<CurlTransfer> transfer,
                                                   QDeadlineTimer deadline, DeadlineScope scope) {
    // Checked before the deadline, so a closed client reports Cancelled even when the deadline has
    // also expired.
    if (closed_) {
        throw Cancelled();
    }
    if (deadline.hasExpired()) {
        throw HttpTimeout();
    }
    multi_.add(*transfer);
    // Nothing of the client is touched from here on.
    co_await transfer->end(deadline, scope);
    co_return transfer->response();
}

void CurlHttpClient::close() {
    closed_ = true;
    multi_.abandonAll();
}

}  // namespace orvek
