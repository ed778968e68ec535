/*
 * Serves the website's version check and installer download and the admin calls that publish a
 * release and damage its signature. One PublishedRelease and the damaged flag are shared under
 * mutex_: the admin calls replace them, and the website calls copy them before using them. Without
 * a real setup file, the installer is a stream of bytes computed from build and offset. The digest
 * and every download recompute those same bytes, so they always agree.
 */
#include "release_api.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "http_error.h"
#include "http_reply.h"
#include "installer_facts.h"
#include "installer_file.h"
#include "json_fields.h"
#include "release_manifest.h"

namespace orvek::devserver {

namespace {

const char* const kInstallerPath = "/downloads/ORVEK_Service_Setup.exe";

// Returns null when the file cannot be opened or holds no readable PEM key; the caller decides
// whether that is an error.
EVP_PKEY* readPrivateKey(const std::filesystem::path& file) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_PrivateKey(stream, nullptr, nullptr, nullptr);
    std::fclose(stream);
    return key;
}

// Only a JSON boolean is taken; "true" as text or 1 are refused with 422.
bool requiredBoolean(const nlohmann::json& body, const char* key) {
    const auto member = body.find(key);
    if (member == body.end() || !member->is_boolean()) {
        throw HttpError(422, std::string(key) + " must be true or false");
    }
    return member->get<bool>();
}

// Sizes the client accepts; an installer of another size is not served.
constexpr std::int64_t kMaxInstallerBytes = 256 * 1024 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

// Each byte depends only on build and offset, so any range can be produced on its own and matches
// the same range of the whole file.
void fillInstaller(std::int64_t build, std::int64_t offset, std::size_t length, char* out) {
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<char>(installerByte(build, offset + static_cast<std::int64_t>(i)));
    }
}

// Hashes the made-up installer in 64 KiB pieces without ever holding all of it. A size of 100000
// hashes 65536 bytes and then 34464. The result is the SHA-256 in upper-case hex, 64 characters.
std::string installerDigest(std::int64_t build, std::int64_t size) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::vector<char> chunk(kChunk);
    for (std::int64_t offset = 0; offset < size; offset += kChunk) {
        const auto length = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - offset));
        fillInstaller(build, offset, length, chunk.data());
        EVP_DigestUpdate(context.get(), chunk.data(), length);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_DigestFinal_ex(context.get(), digest, &digestLength);
    static const char* const hex = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < digestLength; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

}  // namespace

// A pure function: it mixes offset and build into one 64-bit value and keeps its top byte.
// Changing it changes every made-up installer and its digest.
unsigned char installerByte(std::int64_t build, std::int64_t offset) {
    auto x = static_cast<std::uint64_t>(offset) * 0x9E3779B97F4A7C15ULL +
             static_cast<std::uint64_t>(build);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    return static_cast<unsigned char>(x >> 56);
}

void ReleaseApi::KeyFree::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

// A named key file must load, or construction throws. The default file is optional, and without it
// key_ stays null so publish answers 409.
ReleaseApi::ReleaseApi(const std::filesystem::path& keyFile,
                       const std::filesystem::path& dataFolder,
                       const std::filesystem::path& installerFile)
    : installerFile_(installerFile) {
    if (!keyFile.empty()) {
        key_.reset(readPrivateKey(keyFile));
        if (!key_) {
            throw std::runtime_error("cannot read the release key " + keyFile.string());
        }
        return;
    }
    key_.reset(readPrivateKey(dataFolder / "release-dev.pem"));
}

ReleaseApi::~ReleaseApi() = default;

void ReleaseApi::installVersionCheck(Router& websiteRouter) {
    websiteRouter.get("/api/app/version/windows_client",
                      [this](const httplib::Request& request, httplib::Response& response) {
                          versionCheck(request, response);
                      });
    websiteRouter.get(kInstallerPath,
                      [this](const httplib::Request& request, httplib::Response& response) {
                          download(request, response);
                      });
}

void ReleaseApi::installAdmin(Router& adminRouter) {
    adminRouter.post("/admin/release",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         publish(request, response);
                     });
    adminRouter.post("/admin/release-damage",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         damage(request, response);
                     });
}

// The release is copied under the lock, so signing and replying run without holding the mutex.
void ReleaseApi::versionCheck(const httplib::Request& request, httplib::Response& response) const {
    std::optional<PublishedRelease> release;
    bool damaged = false;
    {
        const std::lock_guard lock(mutex_);
        release = release_;
        damaged = damaged_;
    }
    if (!release) {
        // The caller's own build: nothing newer.
        std::int64_t build = 0;
        try {
            build = std::stoll(request.get_param_value("current_build"));
        } catch (const std::exception&) {
        }
        replyJson(response, 200, {{"build", build}});
        return;
    }
    // The installer on the origin the client called, which is the website
    // origin it was built with.
    const std::string downloadUrl = "http://" + request.get_header_value("Host") + kInstallerPath;
    UpdateManifest manifest;
    manifest.version = QString::fromStdString(release->version);
    manifest.build = release->build;
    manifest.downloadUrl = QString::fromStdString(downloadUrl);
    // The signed manifest carries the digest in upper case, while the JSON "sha256" carries the
    // text as published.
    manifest.sha256 = QString::fromStdString(release->sha256).toUpper();
    manifest.sizeBytes = release->sizeBytes;
    manifest.automaticUpdate = release->automaticUpdate;
    // The signature is made on every check, and damaging only changes the copy that is sent.
    std::string signature = release::manifestSignature(key_.get(), manifest).toStdString();
    if (damaged) {
        // Still Base64 and the key's length, but one bit off.
        signature[10] = signature[10] == 'A' ? 'B' : 'A';
    }
    replyJson(response, 200,
              {{"version", release->version},
               {"build", release->build},
               {"download_url", downloadUrl},
               {"sha256", release->sha256},
               {"size_bytes", release->sizeBytes},
               {"automatic_update", release->automaticUpdate},
               {"required", release->required},
               {"release_signature", signature}});
}

void ReleaseApi::publish(const httplib::Request& request, httplib::Response& response) {
    if (!key_) {
        throw HttpError(409, "no release key: start the server with --release-key FILE");
    }
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    // Only the types are checked, so that a release the client must refuse
    // can be published as well.
    PublishedRelease release;
    // Version and build are required; their values are not compared with anything.
    release.version = fields.requiredText("version");
    release.build = fields.requiredInteger("build");
    // The setup file is measured on each publish, and a failure to read it is answered with 409.
    if (!installerFile_.empty()) {
        // The real setup: the manifest names its true size unless told
        // otherwise.
        try {
            const auto facts =
                release::installerFacts(QString::fromStdString(installerFile_.string()));
            release.installerFile = installerFile_;
            release.installerBytes = facts.sizeBytes;
            release.installerSha256 = facts.sha256.toStdString();
        } catch (const std::runtime_error& failure) {
            throw HttpError(409, failure.what());
        }
        // With a real file, "size_bytes" may be left out, and then it is the file's true size.
        release.sizeBytes = fields.optionalInteger("size_bytes", release.installerBytes);
    } else {
        release.sizeBytes = fields.requiredInteger("size_bytes");
    }
    // The made-up installer exists only without a file and for sizes from 1 byte to 256 MiB. For a
    // size of 0 or more than the limit, installerBytes stays 0, the download answers 404 and
    // installerSha256 stays empty.
    if (release.installerFile.empty() && release.sizeBytes > 0 &&
        release.sizeBytes <= kMaxInstallerBytes) {
        release.installerBytes = release.sizeBytes;
        release.installerSha256 = installerDigest(release.build, release.installerBytes);
    }
    // Without a digest the manifest names the installer's own; with one, a
    // digest that does not fit the download can be published for demos.
    release.sha256 = fields.optionalText("sha256");
    if (release.sha256.empty()) {
        release.sha256 = release.installerSha256;
    }
    // The booleans are read from the raw body because JsonFields is not asked for them.
    release.automaticUpdate = requiredBoolean(body, "automatic_update");
    release.required = requiredBoolean(body, "required");
    {
        const std::lock_guard lock(mutex_);
        // Publishing replaces the whole release but leaves the damaged flag as it was.
        release_ = release;
    }
    replyJson(response, 200,
              {{"version", release.version},
               {"build", release.build},
               {"sha256", release.sha256},
               {"installer_sha256", release.installerSha256}});
}

void ReleaseApi::download(const httplib::Request&, httplib::Response& response) const {
    std::optional<PublishedRelease> release;
    {
        const std::lock_guard lock(mutex_);
        release = release_;
    }
    // Also 404 when the published release has no installer bytes.
    if (!release || release->installerBytes == 0) {
        throw HttpError(404, "no installer published");
    }
    if (!release->installerFile.empty()) {
        serveInstallerFile(release->installerFile, release->installerBytes, response);
        return;
    }
    const std::int64_t build = release->build;
    // httplib asks the provider for ranges by offset. Each call writes at most 64 KiB, and httplib
    // calls again from the next offset until installerBytes have been sent.
    response.set_content_provider(
        static_cast<std::size_t>(release->installerBytes), "application/octet-stream",
        [build](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::vector<char> chunk(std::min(length, kChunk));
            fillInstaller(build, static_cast<std::int64_t>(offset), chunk.size(), chunk.data());
            return sink.write(chunk.data(), chunk.size());
        });
}

// The flag is separate from the release: it stays set across later publishes until it is turned
// off here.
void ReleaseApi::damage(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const bool damaged = requiredBoolean(body, "damaged");
    {
        const std::lock_guard lock(mutex_);
        damaged_ = damaged;
    }
    replyJson(response, 200, {{"damaged", damaged}});
}

}  // namespace orvek::devserver
