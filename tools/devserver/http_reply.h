/*
 * Declares the reply helpers; each sets the status, or 200 for HTML, and the body with its
 * Content-Type.
 */
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace orvek::devserver {

void replyJson(httplib::Response& response, int status, const nlohmann::ordered_json& body);
void replyDetail(httplib::Response& response, int status, const std::string& detail);
void replyHtml(httplib::Response& response, const std::string& html);

}  // namespace orvek::devserver
