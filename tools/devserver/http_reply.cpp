/*
 * Reply helpers over httplib. replyJson sets the status and the serialised body; replyDetail wraps
 * a message as {"detail": ...} through it; replyHtml always answers 200.
 */
#include "http_reply.h"

namespace orvek::devserver {

void replyJson(httplib::Response& response, int status, const nlohmann::ordered_json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void replyDetail(httplib::Response& response, int status, const std::string& detail) {
    replyJson(response, status, {{"detail", detail}});
}

void replyHtml(httplib::Response& response, const std::string& html) {
    response.status = 200;
    response.set_content(html, "text/html; charset=utf-8");
}

}  // namespace orvek::devserver
