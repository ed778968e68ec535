#include "platform/curl/curl_transfer.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/cancelled.h"
#include "platform/curl/curl_multi.h"
#include "platform/http_failure.h"
#include "platform/windows_path.h"

namespace orvek {

namespace {

template <typename Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK) {
        throw HttpFailure("HTTP request refused by the transport");
    }
}

void check(CURLcode code) {
    if (code != CURLE_OK) {
        throw HttpFailure("HTTP form refused by the transport");
    }
}

// A header name as HTTP defines it (a token).
bool isHeaderName(const QByteArray& name) {
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kSymbols.find(c) != std::string_view::npos;
    });
}

// A value that cannot end its header line or start another one.
bool isOneLine(const QByteArray& value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

bool names(const HttpHeaders& headers, const QByteArray& name) {
    return std::any_of(headers.begin(), headers.end(), [&name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

struct CurlTransfer::FileSource {
    QFile file;
    // As announced in the form: the part's length on the wire.
    qint64 size = 0;
    std::function<bool()> keepReading;
};

std::unique_ptr<CurlTransfer> CurlTransfer::get(const QUrl& url, const HttpHeaders& headers,
                                                const Rules& rules) {
    return std::unique_ptr<CurlTransfer>(new CurlTransfer(url, headers, Body::none, rules));
}

std::unique_ptr<CurlTransfer> CurlTransfer::post(const QUrl& url, const HttpHeaders& headers,
                                                 QByteArray body, const Rules& rules) {
    std::unique_ptr<CurlTransfer> transfer(new CurlTransfer(url, headers, Body::plain, rules));
    CURL* easy = transfer->handle();
    transfer->requestBody_ = std::move(body);
    setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE,
              static_cast<curl_off_t>(transfer->requestBody_.size()));
    setOption(easy, CURLOPT_POSTFIELDS, transfer->requestBody_.constData());
    return transfer;
}

std::unique_ptr<CurlTransfer> CurlTransfer::postForm(const QUrl& url, const HttpHeaders& headers,
                                                     const std::vector<MultipartPart>& parts,
                                                     const Rules& rules) {
    std::unique_ptr<CurlTransfer> transfer(new CurlTransfer(url, headers, Body::form, rules));
    CURL* easy = transfer->handle();
    transfer->form_.reset(curl_mime_init(easy));
    curl_mime* form = transfer->form_.get();
    if (!form) {
        throw HttpFailure("HTTP form refused by the transport");
    }
    // Curl percent-encodes '"', CR and LF in names and file names, as
    // browsers do, so that no name can leave its quotes or its line.
    for (const MultipartPart& part : parts) {
        if (!isOneLine(part.contentType)) {
            throw HttpFailure("HTTP form part type is not one line");
        }
        curl_mimepart* field = curl_mime_addpart(form);
        if (!field) {
            throw HttpFailure("HTTP form refused by the transport");
        }
        check(curl_mime_name(field, part.name.toUtf8().constData()));
        if (part.file) {
            auto source = std::make_unique<FileSource>();
            source->file.setFileName(toNativePath(part.file->path));
            if (!source->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                throw HttpFailure("HTTP form file cannot be opened");
            }
            source->size = source->file.size();
            source->keepReading = part.file->keepReading;
            check(curl_mime_data_cb(field, static_cast<curl_off_t>(source->size),
                                    &CurlTransfer::onFileRead, &CurlTransfer::onFileSeek, nullptr,
                                    source.get()));
            transfer->files_.push_back(std::move(source));
        } else {
            check(curl_mime_data(field, part.content.constData(),
                                 static_cast<size_t>(part.content.size())));
        }
        if (part.fileName) {
            check(curl_mime_filename(field, part.fileName->toUtf8().constData()));
        }
        if (!part.contentType.isEmpty()) {
            check(curl_mime_type(field, part.contentType.constData()));
        }
    }
    setOption(easy, CURLOPT_MIMEPOST, form);
    return transfer;
}

CurlTransfer::CurlTransfer(const QUrl& url, const HttpHeaders& headers, Body body,
                           const Rules& rules)
    : maxResponseBytes_(rules.maxResponseBytes) {
    // Refused before curl sees the address: plain http would carry the client
    // token in the clear to whatever answers there.
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && !(rules.plainHttp && scheme == u"http")) {
        throw HttpFailure("HTTP call refused: the address is not https");
    }
    easy_.reset(curlReady() ? curl_easy_init() : nullptr);
    CURL* easy = easy_.get();
    if (!easy) {
        throw HttpFailure("HTTP transport unavailable");
    }

    for (const QByteArray& line : headerLines(headers, body)) {
        curl_slist* grown = curl_slist_append(requestHeaders_.get(), line.constData());
        if (!grown) {
            throw HttpFailure("HTTP transport out of memory");
        }
        (void)requestHeaders_.release();
        requestHeaders_.reset(grown);
    }

    setOption(easy, CURLOPT_URL, url.toEncoded().constData());
    setOption(easy, CURLOPT_PROTOCOLS_STR, rules.plainHttp ? "http,https" : "https");
    // An empty proxy: none at all, whatever http_proxy and its kin say, so
    // that the client token goes nowhere but to the server.
    setOption(easy, CURLOPT_PROXY, "");
    setOption(easy, CURLOPT_FOLLOWLOCATION, 0L);
    setOption(easy, CURLOPT_NOSIGNAL, 1L);
    setOption(easy, CURLOPT_HTTPHEADER, requestHeaders_.get());
#ifdef _WIN32
    // Curl's OpenSSL build on Windows has no certificate store of its own.
    setOption(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    setOption(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    setOption(easy, CURLOPT_WRITEDATA, this);
    setOption(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    setOption(easy, CURLOPT_HEADERDATA, this);
    setOption(easy, CURLOPT_PRIVATE, this);
}

QByteArrayList CurlTransfer::headerLines(const HttpHeaders& headers, Body body) {
    // The caller's headers as given; "Name;" is curl's way to send an empty value.
    QByteArrayList lines;
    for (const auto& [name, value] : headers) {
        if (!isHeaderName(name) || !isOneLine(value)) {
            throw HttpFailure("HTTP header is not one valid line");
        }
        lines.append(value.isEmpty() ? name + ';' : name + ": " + value);
    }
    // "Name:" takes out a header that curl would add of its own accord.
    QByteArrayList curlDefaults{"Accept"};
    if (body != Body::none) {
        curlDefaults.append("Expect");
    }
    if (body == Body::plain) {
        curlDefaults.append("Content-Type");
    }
    for (const QByteArray& name : curlDefaults) {
        if (!names(headers, name)) {
            lines.append(name + ':');
        }
    }
    return lines;
}

CurlTransfer::~CurlTransfer() {
    if (multi_) {
        multi_->remove(*this);
    }
}

QCoro::Task<void> CurlTransfer::end(QDeadlineTimer deadline, DeadlineScope scope) {
    bool inTime = true;
    while (multi_ && inTime) {
        const bool limited = scope == DeadlineScope::wholeCall || !headersReceived_;
        inTime =
            co_await change_.next(limited ? deadline : QDeadlineTimer(QDeadlineTimer::Forever));
    }
    if (multi_) {
        multi_->remove(*this);
    }
}

HttpResponse CurlTransfer::response() const {
    if (abandoned_) {
        throw Cancelled();
    }
    CURL* easy = easy_.get();
    // Curl reaches "pre-transfer" once the connection and its TLS channel
    // stand, just before the request goes out: without it the server has
    // seen nothing of the call.
    curl_off_t pretransfer = 0;
    const bool notReached =
        curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK &&
        pretransfer == 0;
    if (!result_ || *result_ == CURLE_OPERATION_TIMEDOUT) {
        throw HttpTimeout(notReached);
    }
    if (receivedBytes_ > maxResponseBytes_) {
        throw HttpFailure("HTTP response too large");
    }
    if (*result_ != CURLE_OK) {
        throw HttpFailure(std::string("HTTP call failed: ") + curl_easy_strerror(*result_),
                          notReached);
    }
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    // The final response's headers, without those of an interim "100 Continue".
    for (curl_header* header = curl_easy_nextheader(easy, CURLH_HEADER, -1, nullptr); header;
         header = curl_easy_nextheader(easy, CURLH_HEADER, -1, header)) {
        response.headers.append({QByteArray(header->name), QByteArray(header->value)});
    }
    response.body = body_;
    return response;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t bytes = size * count;
    if (!transfer->count(bytes)) {
        return 0;  // ends the transfer with a write error
    }
    try {
        transfer->body_.append(data, static_cast<qsizetype>(bytes));
    } catch (...) {
        return 0;
    }
    return bytes;
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t bytes = size * count;
    if (!transfer->count(bytes)) {
        return 0;
    }
    // A blank line ends a response's headers; after an interim response
    // (1xx) the final one is still to come.
    const std::string_view line(data, bytes);
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(transfer->handle(), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) {
            transfer->headersReceived_ = true;
            transfer->change_.notify();
        }
    }
    return bytes;
}

size_t CurlTransfer::onFileRead(char* buffer, size_t size, size_t count, void* data) {
    auto* source = static_cast<FileSource*>(data);
    try {
        if (source->keepReading && !source->keepReading()) {
            return CURL_READFUNC_ABORT;
        }
        // The part's length went out with the form's headers: a file that
        // has grown or shrunk since can no longer fill it truthfully.
        if (source->file.size() != source->size) {
            return CURL_READFUNC_ABORT;
        }
        const qint64 wanted =
            std::min(static_cast<qint64>(size * count), source->size - source->file.pos());
        if (wanted <= 0) {
            return 0;
        }
        const qint64 read = source->file.read(buffer, wanted);
        return read > 0 ? static_cast<size_t>(read) : CURL_READFUNC_ABORT;
    } catch (...) {
        return CURL_READFUNC_ABORT;
    }
}

// Curl starts a part again when it sends the request once more (a reused
// connection that turned out closed).
int CurlTransfer::onFileSeek(void* data, curl_off_t offset, int origin) {
    auto* source = static_cast<FileSource*>(data);
    if (origin != SEEK_SET || offset < 0 || offset > source->size) {
        return CURL_SEEKFUNC_FAIL;
    }
    return source->file.seek(static_cast<qint64>(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Headers count as well: curl itself keeps every header line it gets.
bool CurlTransfer::count(size_t bytes) {
    receivedBytes_ += static_cast<qint64>(bytes);
    return receivedBytes_ <= maxResponseBytes_;
}

void CurlTransfer::finish(CURLcode result) {
    result_ = result;
    change_.notify();
}

void CurlTransfer::abandon() {
    abandoned_ = true;
    change_.notify();
}

}  // namespace orvek
