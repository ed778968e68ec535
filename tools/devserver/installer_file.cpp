/*
 * Streams an installer through an httplib content provider that reads chunks of up to 64 KiB on
 * demand from one shared ifstream. The file is opened before any reply is set, so a missing file
 * becomes a 404 instead of a broken download.
 */
#include "installer_file.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "http_error.h"

namespace orvek::devserver {

namespace {
constexpr std::size_t kFileChunkBytes = 64 * 1024;
}  // namespace

void serveInstallerFile(const std::filesystem::path& file, std::int64_t sizeBytes,
                        httplib::Response& response) {
    // Held by shared_ptr because httplib keeps the provider in a copyable std::function, and an
    // ifstream cannot be copied.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*stream) {
        throw HttpError(404, "the installer " + file.string() + " is gone");
    }
    response.set_content_provider(
        static_cast<std::size_t>(sizeBytes), "application/octet-stream",
        [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // At most 64 KiB per call: asked for 100,000 bytes at offset 0, it reads 65,536.
            // clear() resets an earlier end-of-file so that seekg works again.
            std::vector<char> chunk(std::min(length, kFileChunkBytes));
            stream->clear();
            stream->seekg(static_cast<std::streamoff>(offset));
            stream->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // A file that shrank since it was published ends the download.
            return stream->gcount() == static_cast<std::streamsize>(chunk.size()) &&
                   sink.write(chunk.data(), chunk.size());
        });
}

}  // namespace orvek::devserver
