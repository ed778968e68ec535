#include "multipart_form.h"

#include "field_rules.h"
#include "http_error.h"

namespace orvek::devserver {

MultipartForm::MultipartForm(const httplib::Request& request) : request_(request) {
    if (!request.is_multipart_form_data()) {
        throw HttpError(415, "body must be multipart/form-data");
    }
}

std::string MultipartForm::optionalText(const std::string& name) const {
    const auto [first, last] = request_.files.equal_range(name);
    for (auto part = first; part != last; ++part) {
        if (part->second.filename.empty()) {
            if (!isUtf8(part->second.content)) {
                throw HttpError(422, "\"" + name + "\" is not UTF-8 text");
            }
            return part->second.content;
        }
    }
    return {};
}

std::string MultipartForm::requiredText(const std::string& name) const {
    const std::string value = trimmed(optionalText(name));
    if (value.empty()) {
        throw HttpError(422, "\"" + name + "\" is required");
    }
    return value;
}

std::vector<UploadedFile> MultipartForm::files(const std::string& name) const {
    std::vector<UploadedFile> result;
    const auto [first, last] = request_.files.equal_range(name);
    for (auto part = first; part != last; ++part) {
        if (!isUtf8(part->second.filename)) {
            throw HttpError(422, "a file name of \"" + name + "\" is not UTF-8");
        }
        result.push_back({part->second.filename, part->second.content});
    }
    return result;
}

}  // namespace orvek::devserver
