#pragma once

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "server_state.h"

namespace orvek::devserver {

// The fields of a multipart/form-data call, read from the connection as they
// arrive: text parts into memory, file parts straight into files of the
// upload folder, so that a large attachment never sits in memory. A call of
// another content type is answered with 415, a body over maxBodyBytes or a
// text part over kMaxTextFieldBytes with 413, a broken form with 400, a field
// that is not UTF-8 with 422.
class MultipartForm {
public:
    // Reads the whole body. The files it made go with the form unless a
    // store has moved them away.
    MultipartForm(const httplib::Request& request, const httplib::ContentReader& reader,
                  std::filesystem::path uploadFolder, std::uint64_t maxBodyBytes);
    ~MultipartForm();
    MultipartForm(const MultipartForm&) = delete;
    MultipartForm& operator=(const MultipartForm&) = delete;

    // The first text part of that name, or the empty text.
    std::string optionalText(const std::string& name) const;
    // A text part that is not blank; returned trimmed.
    std::string requiredText(const std::string& name) const;
    // Every file part of that name, in the order sent.
    std::vector<UploadedFile> files(const std::string& name) const;

private:
    struct Part {
        std::string name;
        std::string fileName;
        bool isFile = false;
        std::string text;
        std::filesystem::path path;
        std::uint64_t size = 0;
    };

    void receive(const httplib::ContentReader& reader, std::uint64_t maxBodyBytes);
    // Those a store has not moved away.
    void removeFiles();

    std::filesystem::path uploadFolder_;
    std::vector<Part> parts_;
};

}  // namespace orvek::devserver
