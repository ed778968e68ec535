#pragma once

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "router.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace orvek::devserver {

// The release the admin published last. The download address is not part of
// it: the website names its own installer address.
struct PublishedRelease {
    std::string version;
    std::int64_t build = 0;
    std::int64_t sizeBytes = 0;
    std::string sha256;
    bool automaticUpdate = false;
    bool required = false;
    // The installer the website serves: the real file when the server was
    // given one, else sizeBytes of made-up bytes (none when that is not a
    // size the client may accept); its size and SHA-256.
    std::filesystem::path installerFile;
    std::int64_t installerBytes = 0;
    std::string installerSha256;
};

// Byte offset of the development installer of a build: made up, but the same
// on every download.
unsigned char installerByte(std::int64_t build, std::int64_t offset);

// The website's version check with releases signed by the development
// release key through the release tool's code (the client's payload text),
// and the admin call that publishes one. Until a release is published, the
// check answers the caller's own build: no update. The release lives in
// memory only; a restart forgets it.
class ReleaseApi {
public:
    // keyFile: a PEM private key. An empty path means "release-dev.pem" in
    // the data folder, if there is one; a named file that cannot be read
    // throws. installerFile: the setup that releases download; empty for
    // made-up bytes.
    ReleaseApi(const std::filesystem::path& keyFile, const std::filesystem::path& dataFolder,
               const std::filesystem::path& installerFile = {});
    ~ReleaseApi();
    ReleaseApi(const ReleaseApi&) = delete;
    ReleaseApi& operator=(const ReleaseApi&) = delete;

    // The version check and the installer download.
    void installVersionCheck(Router& websiteRouter);
    void installAdmin(Router& adminRouter);

private:
    void versionCheck(const httplib::Request& request, httplib::Response& response) const;
    void publish(const httplib::Request& request, httplib::Response& response);
    void download(const httplib::Request& request, httplib::Response& response) const;
    void damage(const httplib::Request& request, httplib::Response& response);

    struct KeyFree {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, KeyFree> key_;
    std::filesystem::path installerFile_;
    mutable std::mutex mutex_;
    std::optional<PublishedRelease> release_;
    // The version check serves a manifest whose signature no longer fits.
    bool damaged_ = false;
};

}  // namespace orvek::devserver
