/*
 * Handles the two remote-help endpoints. rustDeskReady reports whether the store has an ID marked
 * as registered, and can mark it by itself after a delay. requestSupport reads a multipart form
 * and checks it against the caller's registration and the marked IDs. It then queues a new waiting
 * support request for the device or updates the existing one. The self-confirmation keeps its own
 * in-memory state under a separate mutex: when each ID was first asked about, and which IDs it has
 * already confirmed.
 */
#include "support_api.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "field_rules.h"
#include "http_error.h"
#include "http_reply.h"
#include "multipart_form.h"

namespace orvek::devserver {

namespace {

// The client shows the detail of a refused connection request to the customer.
constexpr const char* kIncompleteRequestDetail =
    "Запрос на подключение не принят: данные клиента или компьютера неполные.";
constexpr const char* kForeignRequestDetail =
    "Запрос на подключение не принят: данные не совпадают с регистрацией этого компьютера.";
constexpr const char* kUnconfirmedIdDetail =
    "Сервер ORVEK ещё не подтвердил RustDesk ID этого компьютера. Повторите попытку.";

// 0 when the text is not a whole number.
std::int64_t sessionNumber(const std::string& text) {
    std::int64_t value = 0;
    // The whole text must be parsed. "12" gives 12; "12a", "" and values outside the int64 range
    // give 0. "-3" gives -3, which the later >= 1 check refuses.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The request speaks for the customer and the computer that the token's
// device registered, not for anyone else.
bool matchesRegistration(const SupportRequest& draft, const ClientDetails& registered) {
    // Phone and session id must match exactly, and computer name and Windows user ignoring case,
    // as at registration. The RustDesk ID, names and company are not compared.
    return draft.phone == registered.phone &&
           equalIgnoringCase(draft.computerName, registered.computerName) &&
           equalIgnoringCase(draft.windowsUser, registered.windowsUser) &&
           draft.windowsSessionId == registered.windowsSessionId;
}

SupportRequest readSupportRequest(const MultipartForm& form) {
    SupportRequest draft;
    draft.phone = trimmed(form.optionalText("phone"));
    draft.firstName = trimmed(form.optionalText("first_name"));
    draft.lastName = trimmed(form.optionalText("last_name"));
    draft.company = trimmed(form.optionalText("company"));
    draft.rustDeskId = trimmed(form.optionalText("rustdesk_id"));
    draft.computerName = trimmed(form.optionalText("computer_name"));
    draft.windowsUser = trimmed(form.optionalText("windows_user"));
    draft.windowsSessionId = sessionNumber(trimmed(form.optionalText("windows_session_id")));
    // All fields are read before one combined check, so any missing or malformed required field
    // gives the same 422 with the customer-facing detail. First name, last name and company may be
    // empty.
    const bool complete = !draft.phone.empty() && isRustDeskId(draft.rustDeskId) &&
                          !draft.computerName.empty() && !draft.windowsUser.empty() &&
                          draft.windowsSessionId >= 1;
    if (!complete) {
        throw HttpError(422, kIncompleteRequestDetail);
    }
    return draft;
}

}  // namespace

void SupportApi::install(Router& router) {
    router.get("/api/support/rustdesk-ready",
               [this](const httplib::Request& request, httplib::Response& response) {
                   rustDeskReady(request, response);
               });
    // Copied so that requestSupport can pass the router's body limit to the form parser.
    maxBodyBytes_ = router.maxBodyBytes();
    router.postStreamed("/api/support/request",
                        [this](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
                            requestSupport(request, response, reader);
                        });
}

void SupportApi::rustDeskReady(const httplib::Request& request, httplib::Response& response) {
    const Client client = auth_.byToken(request);
    const std::string rustDeskId = trimmed(request.get_param_value("rustdesk_id"));
    if (!isRustDeskId(rustDeskId)) {
        throw HttpError(422, "\"rustdesk_id\" must be 6 to 12 digits");
    }
    const bool registered =
        store_.isRustDeskIdRegistered(rustDeskId) || confirmByItself(client, rustDeskId);
    replyJson(response, 200, {{"rustdesk_id", rustDeskId}, {"registered", registered}});
}

bool SupportApi::confirmByItself(const Client& client, const std::string& rustDeskId) {
    // Without confirmAfter, or for an ID that no accepted registration of this device carried,
    // nothing is recorded and the answer is false.
    if (!confirmAfter_ || !store_.registrationCarriedRustDeskId(client.deviceId, rustDeskId)) {
        return false;
    }
    const ServerClock::TimePoint now = clock_.now();
    {
        std::lock_guard lock(confirmMutex_);
        if (confirmed_.contains(rustDeskId)) {
            return false;
        }
        // try_emplace records only the first ask. With confirmAfter 30 s, asks at 0 s and 10 s get
        // false and an ask at 31 s confirms; with 0 s the first ask confirms at once.
        const auto asked = firstAsked_.try_emplace(rustDeskId, now).first->second;
        if (now - asked < *confirmAfter_) {
            return false;
        }
        // Marked inside the lock so that two concurrent asks cannot both confirm. A confirmed ID
        // is never confirmed again, even after the admin unmarks it.
        confirmed_.insert(rustDeskId);
    }
    // The store write happens after confirmMutex_ is released, so the two mutexes are never held
    // together.
    store_.setRustDeskIdRegistered(rustDeskId, true);
    return true;
}

void SupportApi::requestSupport(const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& reader) {
    const Client client = auth_.byToken(request);
    // Checks run in order: token, form completeness (422), match with the registration (403), then
    // confirmed RustDesk ID (409). The store is written only if all pass.
    SupportRequest draft =
        readSupportRequest(MultipartForm(request, reader, store_.uploadFolder(), maxBodyBytes_));
    if (!matchesRegistration(draft, client.details)) {
        throw HttpError(403, kForeignRequestDetail);
    }
    if (!store_.isRustDeskIdRegistered(draft.rustDeskId)) {
        throw HttpError(409, kUnconfirmedIdDetail);
    }
    // The device id comes from the token's client, never from the form.
    draft.deviceId = client.deviceId;
    const SupportResult result = store_.submitSupportRequest(draft);
    // 200 means an existing waiting request was updated under its old session id; 201 means a new
    // session was queued.
    replyJson(response, result.isExisting ? 200 : 201,
              {{"ok", true},
               {"session_id", result.request.sessionId},
               {"is_existing", result.isExisting},
               {"status", "waiting"}});
}

}  // namespace orvek::devserver
