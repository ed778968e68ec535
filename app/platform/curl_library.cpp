// libcurl and what it brings along (two TLS libraries, Kerberos, LDAP, SSH)
// take longer to load than the client's whole first screen. So it is not
// linked: it is loaded with the first request, and the functions the client
// calls are defined here, each forwarding to libcurl's own. Until libcurl is
// there, every one of them fails as libcurl's would.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

// The library is opened once, on the first lookup from any forwarder, and a failed dlopen is kept,
// so every lookup then yields null. RTLD_NOW resolves libcurl's symbols at load rather than on
// first use; RTLD_LOCAL keeps them out of the scope that later loads resolve against.
void* curlFunction(const char* name) {
    static void* const library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? dlsym(library, name) : nullptr;
}

template <class Function>
Function* real(const char* name) {
    // Turns dlsym's void* into a pointer of the declared function type; a missing symbol stays
    // null.
    return reinterpret_cast<Function*>(curlFunction(name));
}

// The one value after an option: its type follows from the option's number,
// which is how libcurl itself reads it.
template <class Result, class Handle, class Option>
Result forwardOption(Result (*set)(Handle*, Option, ...), Handle* handle, Option option,
                     va_list& values) {
    // Each option's number falls in a range for its value's type. Below CURLOPTTYPE_OBJECTPOINT
    // the value is a long (CURLOPT_FOLLOWLOCATION is 52). From CURLOPTTYPE_OFF_T up to
    // CURLOPTTYPE_BLOB it is a curl_off_t (CURLOPT_POSTFIELDSIZE_LARGE is 30120). Every other
    // range is a pointer (CURLOPT_URL is 10002).
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        return set(handle, option, va_arg(values, long));
    }
    if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        return set(handle, option, va_arg(values, curl_off_t));
    }
    return set(handle, option, va_arg(values, void*));
}

}  // namespace

// A function-local static, so each forwarder looks its symbol up once, on its own first call;
// decltype takes the exact signature from curl.h and #name gives the symbol's name.
#define ORVEK_CURL_REAL(name) static auto* const realFunction = real<decltype(name)>(#name)

extern "C" {

CURLcode curl_global_init(long flags) {
    ORVEK_CURL_REAL(curl_global_init);
    // CURLE_FAILED_INIT makes curlReady() false, so the first request fails with HttpFailure
    // before any handle is made.
    return realFunction ? realFunction(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    ORVEK_CURL_REAL(curl_easy_init);
    return realFunction ? realFunction() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    ORVEK_CURL_REAL(curl_easy_cleanup);
    // When libcurl did not load, curl_easy_init returned no handle, so there is nothing to clean
    // up.
    if (realFunction) {
        realFunction(handle);
    }
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    ORVEK_CURL_REAL(curl_easy_setopt);
    if (!realFunction) {
        return CURLE_FAILED_INIT;
    }
    va_list values;
    va_start(values, option);
    // The va_list is passed by reference, so forwardOption's va_arg reads the caller's value from
    // this frame before va_end.
    const CURLcode result = forwardOption(realFunction, handle, option, values);
    va_end(values);
    return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    ORVEK_CURL_REAL(curl_easy_getinfo);
    if (!realFunction) {
        return CURLE_FAILED_INIT;
    }
    // Every piece of information is written through a pointer.
    va_list values;
    va_start(values, info);
    // CURLINFO_RESPONSE_CODE, for one, arrives with the long* that response() passes.
    const CURLcode result = realFunction(handle, info, va_arg(values, void*));
    va_end(values);
    return result;
}

curl_header* curl_easy_nextheader(CURL* handle, unsigned int origin, int request,
                                  curl_header* previous) {
    ORVEK_CURL_REAL(curl_easy_nextheader);
    return realFunction ? realFunction(handle, origin, request, previous) : nullptr;
}

const char* curl_easy_strerror(CURLcode code) {
    ORVEK_CURL_REAL(curl_easy_strerror);
    // Never null: response() appends this text to a std::string, so the fallback is a readable
    // message.
    return realFunction ? realFunction(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    ORVEK_CURL_REAL(curl_slist_append);
    // Null makes the CurlTransfer constructor throw "HTTP transport out of memory"; the list built
    // so far stays owned by requestHeaders_.
    return realFunction ? realFunction(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    ORVEK_CURL_REAL(curl_slist_free_all);
    if (realFunction) {
        realFunction(list);
    }
}

curl_mime* curl_mime_init(CURL* handle) {
    ORVEK_CURL_REAL(curl_mime_init);
    // A null form makes postForm throw before any part is added.
    return realFunction ? realFunction(handle) : nullptr;
}

void curl_mime_free(curl_mime* mime) {
    ORVEK_CURL_REAL(curl_mime_free);
    if (realFunction) {
        realFunction(mime);
    }
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
    ORVEK_CURL_REAL(curl_mime_addpart);
    return realFunction ? realFunction(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
    ORVEK_CURL_REAL(curl_mime_name);
    // Each mime setter's CURLE_FAILED_INIT reaches postForm's check(), which throws HttpFailure.
    return realFunction ? realFunction(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* name) {
    ORVEK_CURL_REAL(curl_mime_filename);
    return realFunction ? realFunction(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_type(curl_mimepart* part, const char* type) {
    ORVEK_CURL_REAL(curl_mime_type);
    return realFunction ? realFunction(part, type) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size) {
    ORVEK_CURL_REAL(curl_mime_data);
    return realFunction ? realFunction(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_data_cb(curl_mimepart* part, curl_off_t size, curl_read_callback readFunction,
                           curl_seek_callback seekFunction, curl_free_callback freeFunction,
                           void* argument) {
    ORVEK_CURL_REAL(curl_mime_data_cb);
    return realFunction
               ? realFunction(part, size, readFunction, seekFunction, freeFunction, argument)
               : CURLE_FAILED_INIT;
}

CURLM* curl_multi_init() {
    ORVEK_CURL_REAL(curl_multi_init);
    // Null keeps CurlMulti::ready() false, so add() throws "HTTP transport unavailable".
    return realFunction ? realFunction() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    ORVEK_CURL_REAL(curl_multi_cleanup);
    return realFunction ? realFunction(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    ORVEK_CURL_REAL(curl_multi_setopt);
    if (!realFunction) {
        return CURLM_INTERNAL_ERROR;
    }
    va_list values;
    va_start(values, option);
    // Multi options share this numbering: CURLMOPT_SOCKETFUNCTION and CURLMOPT_TIMERFUNCTION fall
    // in the function range, and CURLMOPT_SOCKETDATA and CURLMOPT_TIMERDATA in the object range,
    // so all four pass as pointers.
    const CURLMcode result = forwardOption(realFunction, multi, option, values);
    va_end(values);
    return result;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    ORVEK_CURL_REAL(curl_multi_add_handle);
    return realFunction ? realFunction(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    ORVEK_CURL_REAL(curl_multi_remove_handle);
    return realFunction ? realFunction(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int events, int* running) {
    ORVEK_CURL_REAL(curl_multi_socket_action);
    return realFunction ? realFunction(multi, socket, events, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    ORVEK_CURL_REAL(curl_multi_info_read);
    // Null ends the loop in finishEnded().
    return realFunction ? realFunction(multi, queued) : nullptr;
}

}  // extern "C"
