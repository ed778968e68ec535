#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "update/update_manifest.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace orvek::release {

// What the company says of a release; the installer's digest and size come
// from its file.
struct ReleaseDescription {
    QString version;
    qint64 build = 0;
    QString websiteOrigin;  // scheme and host, no path
    bool automaticUpdate = false;
    bool required = false;
};

struct InstallerFacts {
    QString sha256;  // upper case
    qint64 sizeBytes = 0;
};

// A release that a client would refuse; what() names the broken rule.
class ReleaseRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one address a manifest may point at: the website's installer.
QString installerAddress(const QString& websiteOrigin);

// The release key's signature over the client's payload text of the manifest.
QString manifestSignature(EVP_PKEY* privateKey, const UpdateManifest& manifest);

// The version endpoint's reply for the release, every field in the client's
// order, signed. Throws ReleaseRefused when the client's rules refuse it
// (the version's form, a build not above the client's own, the size).
nlohmann::ordered_json signedRelease(const ReleaseDescription& release,
                                     const InstallerFacts& installer, EVP_PKEY* privateKey);

// Why a client with this public key and website would not trust the reply;
// none when it would.
std::optional<std::string> untrustedBecause(const nlohmann::json& reply,
                                            const QString& installerAddress, EVP_PKEY* publicKey);

}  // namespace orvek::release
