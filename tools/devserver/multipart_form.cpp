/*
 * Streams a multipart/form-data body through httplib's content reader into a list of parts,
 * keeping text parts in memory and writing each file part to its own numbered file in the upload
 * folder. The constructor checks the content type and the declared length, then receive() fills
 * parts_, and the accessors look parts up by name afterwards. The form owns the files it wrote:
 * removeFiles() deletes them when receive() throws and again when the form is destroyed, and a
 * file already gone is skipped without error.
 */
#include "multipart_form.h"

#include <atomic>
#include <fstream>

#include "field_rules.h"
#include "http_error.h"

namespace orvek::devserver {

namespace {

std::string tooLongDetail(const std::string& name) {
    return "\"" + name + "\" is longer than " + std::to_string(kMaxTextFieldBytes) + " bytes";
}

// The counter is shared by every form in the process and is atomic, so two requests read at once
// never get the same name; the first file is "upload-1", the next "upload-2".
std::filesystem::path newUploadPath(const std::filesystem::path& folder) {
    static std::atomic<std::uint64_t> next = 0;
    return folder / ("upload-" + std::to_string(++next));
}

}  // namespace

MultipartForm::MultipartForm(const httplib::Request& request, const httplib::ContentReader& reader,
                             std::filesystem::path uploadFolder, std::uint64_t maxBodyBytes)
    : uploadFolder_(std::move(uploadFolder)) {
    if (!request.is_multipart_form_data()) {
        throw HttpError(415, "body must be multipart/form-data");
    }
    // httplib skips such a body unread; say why.
    if (request.has_header("Content-Length") &&
        std::stoull(request.get_header_value("Content-Length")) > maxBodyBytes) {
        throw HttpError(413, "Request body is too large");
    }
    // Any failure here, whether an HttpError or a write error, first deletes the files written so
    // far and then passes on unchanged.
    try {
        receive(reader, maxBodyBytes);
    } catch (...) {
        // No destructor runs for a form that was never made.
        removeFiles();
        throw;
    }
}

MultipartForm::~MultipartForm() {
    removeFiles();
}

void MultipartForm::removeFiles() {
    for (const Part& part : parts_) {
        if (part.isFile) {
            // The error_code overload never throws, so a file that is already missing does not
            // stop the loop or escape from the destructor.
            std::error_code ignored;
            std::filesystem::remove(part.path, ignored);
        }
    }
}

void MultipartForm::receive(const httplib::ContentReader& reader, std::uint64_t maxBodyBytes) {
    // The folder must exist before the first file part is opened.
    std::filesystem::create_directories(uploadFolder_);
    std::ofstream file;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    std::string tooLong;
    // The reader calls the first lambda at the start of each part and the second for each chunk of
    // that part's data. It returns false when a lambda stopped it or the body was not a whole
    // form.
    const bool complete = reader(
        [&](const httplib::MultipartFormData& header) {
            // Closes the previous part's file, if any, so each part writes only to its own file.
            file.close();
            Part& part = parts_.emplace_back();
            part.name = header.name;
            part.fileName = header.filename;
            // A part counts as a file only when it names a file name; a part without one is text,
            // whatever its size.
            part.isFile = !header.filename.empty();
            if (part.isFile) {
                part.path = newUploadPath(uploadFolder_);
                file.open(part.path, std::ios::binary | std::ios::trunc);
                // The flag stays set once raised and is reported only after the whole body has
                // been read.
                writeFailed = writeFailed || !file;
            }
            return true;
        },
        [&](const char* data, std::size_t length) {
            // The count covers every part together. With maxBodyBytes 1000, chunks of 600 and then
            // 500 give 1100, so reading stops at the second chunk.
            received += length;
            // A chunked body has no length to check beforehand.
            if (received > maxBodyBytes) {
                tooLarge = true;
                return false;
            }
            // Data that arrives before any part header has no part to belong to; stopping makes
            // the call incomplete, which is answered with 400.
            if (parts_.empty()) {
                return false;
            }
            Part& part = parts_.back();
            // The size counts every byte of the part, including text that is dropped for being too
            // long.
            part.size += length;
            if (part.isFile) {
                file.write(data, static_cast<std::streamsize>(length));
                writeFailed = writeFailed || !file;
            } else if (part.text.size() + length > kMaxTextFieldBytes) {
                // Read on to the end, so that the answer follows the whole call.
                if (tooLong.empty()) {
                    tooLong = part.name;
                }
            } else {
                part.text.append(data, length);
            }
            return true;
        });
    // Closing the last file flushes it, so its size and contents are final before the form is
    // used.
    file.close();
    // The checks run in this order because stopping for size also makes the reader return false;
    // the size must win over "not complete". A field that is too long is reported only once the
    // whole form has arrived.
    if (tooLarge) {
        throw HttpError(413, "Request body is too large");
    }
    if (!complete) {
        throw HttpError(400, "body is not a complete multipart form");
    }
    if (!tooLong.empty()) {
        throw HttpError(413, tooLongDetail(tooLong));
    }
    if (writeFailed) {
        throw std::runtime_error("an attachment could not be written");
    }
}

// Only the first text part of that name counts, and file parts of the same name are skipped. UTF-8
// is checked here on reading, not when the body is received.
std::string MultipartForm::optionalText(const std::string& name) const {
    for (const Part& part : parts_) {
        if (part.name == name && !part.isFile) {
            if (!isUtf8(part.text)) {
                throw HttpError(422, "\"" + name + "\" is not UTF-8 text");
            }
            return part.text;
        }
    }
    return {};
}

std::string MultipartForm::requiredText(const std::string& name) const {
    // Trimming comes first, so a value made only of spaces counts as missing.
    const std::string value = trimmed(optionalText(name));
    if (value.empty()) {
        throw HttpError(422, "\"" + name + "\" is required");
    }
    return value;
}

std::vector<UploadedFile> MultipartForm::files(const std::string& name) const {
    std::vector<UploadedFile> result;
    for (const Part& part : parts_) {
        if (part.name != name || !part.isFile) {
            continue;
        }
        // The file name's length and UTF-8 are checked only when the files are asked for. One bad
        // name fails the whole call, even if earlier files of that name were fine.
        if (part.fileName.size() > kMaxTextFieldBytes) {
            throw HttpError(413, "a file name of \"" + name + "\" is longer than " +
                                     std::to_string(kMaxTextFieldBytes) + " bytes");
        }
        if (!isUtf8(part.fileName)) {
            throw HttpError(422, "a file name of \"" + name + "\" is not UTF-8");
        }
        result.push_back({part.fileName, part.path, part.size});
    }
    return result;
}

}  // namespace orvek::devserver
