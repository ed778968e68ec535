/*
 * Tests publishing a client release through the dev server's admin endpoint and reading it back
 * from the website's version endpoint. ReleaseTest starts the server with the development release
 * key, publishes with adminPost and reads the manifest through versionReply. verifies checks a
 * manifest's signature with OpenSSL against a payload the test rebuilds, and sha256Hex gives the
 * uppercase hex digest that the signed payload and the server-computed manifests use.
 * ReleaseWithInstallerTest adds a real installer file to the server arguments, and
 * ReleaseWithoutKeyTest runs with no key at all.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

const std::string kVersionPath = "/api/app/version/windows_client";

// The development key that make-dev-key made at configure time.
class ReleaseTest : public DevServerTest {
protected:
    ReleaseTest() {
        // The argument is appended in the constructor, which gtest runs before SetUp, so it is
        // already in extraArguments_ when SetUp runs.
        extraArguments_.insert(extraArguments_.end(), {"--release-key", ORVEK_DEV_RELEASE_KEY});
    }

    json versionReply() const {
        // Asks as build 29, older than the build 31 that release() publishes.
        const auto reply = website()->Get(kVersionPath, {{"current_build", "29"}, {"ts", "1"}},
                                          httplib::Headers{});
        EXPECT_TRUE(reply && reply->status == 200) << (reply ? reply->body : "no reply");
        // On a missing reply the failure is recorded and an empty json is returned, so the
        // caller's comparisons fail rather than dereferencing a null result.
        return reply ? json::parse(reply->body) : json();
    }

    // A complete, well-typed release body; tests erase or retype single fields of it. The digest
    // here is 64 lowercase 'a', while the signed payload carries it as 64 uppercase 'A'.
    static json release() {
        return {{"version", "1.0.30"},      {"build", 31},
                {"size_bytes", 52428800},   {"sha256", std::string(64, 'a')},
                {"automatic_update", true}, {"required", false}};
    }
};

// Verifies a base64 signature over the exact payload bytes with SHA-256, using the same PEM key
// file the server was given; the private key object also holds the public half, so it can verify.
// Returns false if the key can't be read, the base64 doesn't decode or the check fails.
bool verifies(const std::string& payload, const std::string& signatureBase64) {
    std::FILE* stream = std::fopen(ORVEK_DEV_RELEASE_KEY, "rb");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        stream ? PEM_read_PrivateKey(stream, nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    // The file is closed as soon as the key is read, whether or not parsing succeeded; a null
    // stream leaves key empty.
    if (stream) {
        std::fclose(stream);
    }
    // Base64 never decodes to more bytes than it has characters, so this buffer is large enough.
    std::string signature(signatureBase64.size(), '\0');
    // EVP_DecodeBlock writes 3 bytes per 4 characters, so 8 characters ending in one "=" give 6,
    // trimmed below to 5.
    const int decoded =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(signature.data()),
                        reinterpret_cast<const unsigned char*>(signatureBase64.data()),
                        static_cast<int>(signatureBase64.size()));
    // EVP_DecodeBlock counts the padding as zero bytes.
    signature.resize(static_cast<std::size_t>(decoded) - (signatureBase64.ends_with("==")  ? 2
                                                          : signatureBase64.ends_with("=") ? 1
                                                                                           : 0));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // The key and decode checks short-circuit, so no verify call is made without a key.
    return key && decoded > 0 &&
           EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(payload.data()),
                            payload.size()) == 1;
}

// Each of the 32 digest bytes becomes two uppercase digits, high nibble first: a 0x3F byte gives
// "3F", and the whole result is 64 characters.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static const char* const digits = "0123456789ABCDEF";
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

TEST_F(ReleaseTest, NoUpdateUntilAReleaseIsPublished) {
    // With nothing published, the reply holds only the build the caller sent.
    EXPECT_EQ(versionReply(), (json{{"build", 29}}));
}

TEST_F(ReleaseTest, PublishedReleaseIsSignedOverThePayloadText) {
    adminPost("/admin/release", release());
    const json reply = versionReply();
    // The manifest's download_url points at the website's own port.
    const std::string installer = "http://127.0.0.1:" + std::to_string(server_->websitePort()) +
                                  "/downloads/ORVEK_Service_Setup.exe";
    EXPECT_EQ(reply["version"], "1.0.30");
    EXPECT_EQ(reply["build"], 31);
    EXPECT_EQ(reply["download_url"], installer);
    EXPECT_EQ(reply["sha256"], std::string(64, 'a'));
    EXPECT_EQ(reply["size_bytes"], 52428800);
    EXPECT_EQ(reply["automatic_update"], true);
    EXPECT_EQ(reply["required"], false);
    // The signed text is one newline-terminated line per value after a fixed tag and the platform
    // name: version, build, URL, uppercase digest, size and a single true matching
    // automatic_update; required, false here, has no line of its own.
    const std::string payload = "ORVEK-WINDOWS-UPDATE-V2\nwindows_client\n1.0.30\n31\n" +
                                installer + "\n" + std::string(64, 'A') + "\n52428800\ntrue\n";
    EXPECT_TRUE(verifies(payload, reply["release_signature"]));
    // One extra byte breaks verification, so the signature covers the payload text exactly.
    EXPECT_FALSE(verifies(payload + "x", reply["release_signature"]));
}

TEST_F(ReleaseTest, PublishingNeedsEveryFieldWithItsType) {
    for (const char* key :
         {"version", "build", "size_bytes", "sha256", "automatic_update", "required"}) {
        json body = release();
        // Each field in turn gets the wrong type: the two string fields get the number 5, the
        // number and boolean fields get the string "true".
        body[key] =
            key == std::string("version") || key == std::string("sha256") ? json(5) : json("true");
        const auto reply = admin()->Post("/admin/release", body.dump(), "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 422) << key;
    }
    // None of the refused bodies was published.
    EXPECT_EQ(versionReply(), (json{{"build", 29}}));
}

// The installer the manifest names: its size and, unless another digest was
// published, its SHA-256.
TEST_F(ReleaseTest, TheInstallerDownloadFitsTheManifest) {
    // Before any release there is no download.
    EXPECT_EQ(website()->Get("/downloads/ORVEK_Service_Setup.exe")->status, 404);
    json body = release();
    // Without sha256 the server serves a download of the published size, here 1048577 bytes, and
    // puts that download's digest in the manifest.
    body.erase("sha256");
    body["size_bytes"] = 1048577;
    adminPost("/admin/release", body);
    const json reply = versionReply();
    const auto download = website()->Get("/downloads/ORVEK_Service_Setup.exe");
    ASSERT_TRUE(download && download->status == 200);
    ASSERT_EQ(download->body.size(), 1048577u);
    EXPECT_EQ(reply["sha256"], sha256Hex(download->body));
    // A second fetch returns the same bytes, so the published digest holds for every download.
    EXPECT_EQ(website()->Get("/downloads/ORVEK_Service_Setup.exe")->body, download->body);

    // A digest of one's own is published as it is, for a download that fails.
    adminPost("/admin/release", release());
    EXPECT_EQ(versionReply()["sha256"], std::string(64, 'a'));
    // The download keeps the published size, 52428800 bytes.
    EXPECT_EQ(website()->Get("/downloads/ORVEK_Service_Setup.exe")->body.size(), 52428800u);
}

TEST_F(ReleaseTest, ADamagedManifestNoLongerVerifies) {
    adminPost("/admin/release", release());
    const json genuine = versionReply();
    // Damage keeps the signature's length but changes its content, so it stays well-formed yet
    // fails to verify.
    adminPost("/admin/release-damage", {{"damaged", true}});
    const json damaged = versionReply();
    EXPECT_NE(damaged["release_signature"], genuine["release_signature"]);
    EXPECT_EQ(damaged["release_signature"].get<std::string>().size(),
              genuine["release_signature"].get<std::string>().size());
    // Rebuilt from the genuine URL, so only the signature differs from a verifying case.
    const std::string payload = "ORVEK-WINDOWS-UPDATE-V2\nwindows_client\n1.0.30\n31\n" +
                                genuine["download_url"].get<std::string>() + "\n" +
                                std::string(64, 'A') + "\n52428800\ntrue\n";
    EXPECT_FALSE(verifies(payload, damaged["release_signature"]));
    adminPost("/admin/release-damage", {{"damaged", false}});
    // Undoing the damage restores the whole reply exactly.
    EXPECT_EQ(versionReply(), genuine);
}

// The setup built in the tree: the download is that file, and the manifest
// names its true size and digest.
class ReleaseWithInstallerTest : public ReleaseTest {
protected:
    ReleaseWithInstallerTest() {
        // Fills installer_ to kInstallerBytes with bytes derived from the index: i = 1 gives 7919
        // >> 3 = 989, whose low 8 bits, 221, become the char. The file is written and its path
        // passed with --installer before SetUp.
        for (std::size_t i = 0; installer_.size() < kInstallerBytes; ++i) {
            installer_ += static_cast<char>((i * 7919) >> 3);
        }
        std::ofstream(installerFile(), std::ios::binary) << installer_;
        extraArguments_.insert(extraArguments_.end(), {"--installer", installerFile().string()});
    }

    std::filesystem::path installerFile() const { return folder_.path() / "setup.exe"; }

    // 2 MiB + 3 = 2097155 bytes.
    static constexpr std::size_t kInstallerBytes = 2 * 1024 * 1024 + 3;
    std::string installer_;
};

TEST_F(ReleaseWithInstallerTest, TheManifestNamesTheRealSetup) {
    json body = release();
    // With both sha256 and size_bytes left out, the server takes them from the installer file.
    body.erase("sha256");
    body.erase("size_bytes");
    adminPost("/admin/release", body);
    const json reply = versionReply();
    EXPECT_EQ(reply["size_bytes"], kInstallerBytes);
    EXPECT_EQ(reply["sha256"], sha256Hex(installer_));
    const auto download = website()->Get("/downloads/ORVEK_Service_Setup.exe");
    ASSERT_TRUE(download && download->status == 200);
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both 2 MiB strings.
    EXPECT_TRUE(download->body == installer_);
    // Here the digest and size in the payload come from the file itself.
    const std::string payload = "ORVEK-WINDOWS-UPDATE-V2\nwindows_client\n1.0.30\n31\n" +
                                reply["download_url"].get<std::string>() + "\n" +
                                sha256Hex(installer_) + "\n" + std::to_string(kInstallerBytes) +
                                "\ntrue\n";
    EXPECT_TRUE(verifies(payload, reply["release_signature"]));
}

class ReleaseWithoutKeyTest : public DevServerTest {};

TEST_F(ReleaseWithoutKeyTest, PublishingIsRefused) {
    // No --release-key is passed, and the body carries only a build, yet the answer is 409 rather
    // than a validation error.
    const auto reply =
        admin()->Post("/admin/release", json{{"build", 31}}.dump(), "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 409);
}

}  // namespace
}  // namespace orvek::test
