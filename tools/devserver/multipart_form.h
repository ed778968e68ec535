#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "server_state.h"

namespace orvek::devserver {

// The fields of a multipart/form-data call. A call of another content type is
// answered with 415; a field that is not UTF-8 with 422.
class MultipartForm {
public:
    explicit MultipartForm(const httplib::Request& request);

    // The first text part of that name, or the empty text.
    std::string optionalText(const std::string& name) const;
    // A text part that is not blank; returned trimmed.
    std::string requiredText(const std::string& name) const;
    // Every file part of that name, in the order sent.
    std::vector<UploadedFile> files(const std::string& name) const;

private:
    const httplib::Request& request_;
};

}  // namespace orvek::devserver
