// Forged and damaged releases against the real check: a manifest that the
// development server signed with this build's development key, changed in
// every way that matters, verified by the stand-in PowerShell with OpenSSL.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QElapsedTimer>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "devserver_process.h"
#include "identity/local_identity.h"
#include "platform/curl/curl_http_client.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"
#include "run_task.h"
#include "stand_in_windows.h"
#include "update/update_check.h"

namespace orvek {
namespace {

using test::runTask;
using Json = nlohmann::json;
using Verification = UpdateManifestVerification;

// Deleter so that a Key frees its EVP_PKEY with EVP_PKEY_free when it goes out of scope.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Reads the private key from the PEM file named by ORVEK_DEV_RELEASE_KEY. The same path is passed
// to the development server, so signatures made here use the key the server signs with.
Key developmentKey() {
    std::FILE* file = std::fopen(ORVEK_DEV_RELEASE_KEY, "rb");
    // A file that cannot be opened yields an empty Key, which the test turns into a failed
    // assertion.
    if (file == nullptr) {
        return {};
    }
    // PEM_read_PrivateKey returns null on an unreadable key, which also leaves the Key empty. The
    // file is closed in both cases.
    Key key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    return key;
}

// Signs data with SHA-256 under key and returns the signature as standard Base64.
std::string signBase64(EVP_PKEY* key, const QByteArray& data) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    size_t size = 0;
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key);
    // The first call, with no output buffer, only reports the largest size the signature can have.
    // The second call writes the signature and stores its actual length in size.
    EVP_DigestSign(context.get(), nullptr, &size,
                   reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    // left(size) drops any unused tail of the buffer when the written signature is shorter than
    // the reported maximum.
    return signature.left(static_cast<qsizetype>(size)).toBase64().toStdString();
}

// One forged reply: a label for failure messages, the whole JSON reply, and the verdict verify
// must give, either invalidManifest or invalidSignature.
struct Mutation {
    std::string name;
    Json reply;
    Verification expected;
};

// The payload's eight lines of a manifest, as the client builds them.
QList<QByteArray> payloadLines(const Json& reply, const QString& installer) {
    // The signature is replaced by a short well-formed Base64 value so that readUpdateManifest
    // accepts the copy. The optional is dereferenced without a check, so the base reply must pass
    // every other rule.
    Json copy = reply;
    copy["release_signature"] = "QUFBQQ==";
    const std::optional<UpdateManifest> manifest = readUpdateManifest(copy, installer);
    // signedPayload gives the exact text the signature is checked against. Splitting it on line
    // feeds lets the lines be swapped and re-signed below.
    QList<QByteArray> lines = signedPayload(*manifest).split('\n');
    lines.removeLast();  // after the final line feed
    return lines;
}

// Puts a line feed back after every line, the last one included, so joining the lines from
// payloadLines restores the signed text.
QByteArray joined(const QList<QByteArray>& lines) {
    QByteArray text;
    for (const QByteArray& line : lines) {
        text += line + '\n';
    }
    return text;
}

// Builds the forged replies from the genuine base. The first groups must fail the manifest rules;
// the rest are well-formed and must fail only the signature check. release signs texts other than
// the true payload, so the right key over the wrong text is covered too.
std::vector<Mutation> mutationsOf(const Json& base, const QString& installer, EVP_PKEY* release) {
    std::vector<Mutation> all;
    const auto add = [&all](std::string name, Json reply, Verification expected) {
        all.push_back({std::move(name), std::move(reply), expected});
    };
    // Copies base and changes one field. A discarded JSON value erases the field instead of
    // setting it.
    const auto with = [&base](const char* field, const Json& value) {
        Json reply = base;
        if (value.is_discarded()) {
            reply.erase(field);
        } else {
            reply[field] = value;
        }
        return reply;
    };
    // A value no parsed reply can hold, used only as the removal marker read by with.
    const Json removed = Json(Json::value_t::discarded);
    constexpr auto manifest = Verification::invalidManifest;
    constexpr auto signature = Verification::invalidSignature;

    // Every field removed, retyped or given a value its rule refuses.
    const std::vector<std::pair<const char*, std::vector<Json>>> refused{
        {"version",
         {removed, nullptr, true, 1031, 1.031, Json::array({"1.0.31"}), Json::object(), "1.0",
          "1.0.31.1", "v1.0.31", "1.0.3a", "1.0.-1", "1..31", "1.0. 31", "1.0.31\n2", "١.0.31", "",
          " "}},
        {"build",
         {removed, nullptr, true, false, 32.0, "32.0", Json::array({32}), Json::object(), 29, "29",
          0, -32, "thirty-two", "3 2", "0x20", 29.5}},
        {"download_url",
         {removed, nullptr, 1, true, Json::array({installer.toStdString()}),
          installer.toUpper().toStdString(), (installer + u'/').toStdString(),
          (installer + u'?').toStdString(),
          QString(installer)
              .replace(QStringLiteral("http:"), QStringLiteral("https:"))
              .toStdString(),
          QString(installer)
              .replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"))
              .toStdString(),
          QString(installer)
              .replace(QStringLiteral("Setup"), QStringLiteral("Setup "))
              .toStdString(),
          QString(installer)
              .replace(QStringLiteral("/downloads/"), QStringLiteral("/downloads//"))
              .toStdString(),
          ""}},
        {"sha256",
         {removed, nullptr, 123, true, Json::array(), "", std::string(63, 'A'),
          std::string(65, 'A'), std::string(64, 'G'),
          std::string(32, 'A') + " " + std::string(31, 'A'), std::string(64, '0') + "\n0"}},
        {"size_bytes",
         {removed, nullptr, true, Json::array({1048576}), 1048576.0, "1048576.0", 1048575,
          268435457, 0, -1048576, "1 048 576", "1e6", 9223372036854775807LL}},
        {"automatic_update", {removed, nullptr, "true", 1, "True", " true", Json::array({true})}},
        {"required", {removed, nullptr, "true", "false", 1, 0, Json::array({false})}},
        {"release_signature", {removed, nullptr, "", "   "}},
    };
    // Each field and value gives one invalidManifest case, named like build = 29 or version =
    // removed. The lists fix the rules' edges. Size 1048575 is refused while 1048577 and 268435456
    // appear later as well-formed, and 268435457 is refused, so sizes from 1048576 to 268435456
    // pass. Build 29 is refused while 30 passes.
    for (const auto& [field, values] : refused) {
        for (const Json& value : values) {
            add(std::string(field) + " = " + (value.is_discarded() ? "removed" : value.dump()),
                with(field, value), manifest);
        }
    }

    // Signatures that are not standard Base64: refused before PowerShell.
    const std::string sig = base["release_signature"].get<std::string>();
    // Every 12th character is replaced in turn by -, _ or a space, three cases per position. For
    // example, a 30-character signature would give positions 0, 12 and 24.
    for (std::size_t at = 0; at < sig.size(); at += 12) {
        for (const char* bad : {"-", "_", " "}) {
            std::string changed = sig;
            changed.replace(at, 1, bad);
            add("signature with " + std::string(bad) + " at " + std::to_string(at),
                with("release_signature", changed), signature);
        }
    }
    // Drops the last two characters, so the length is no longer the multiple of four that padded
    // standard Base64 always has.
    add("signature without padding", with("release_signature", sig.substr(0, sig.size() - 2)),
        signature);
    add("signature as an array", with("release_signature", Json::array({sig})), signature);
    add("signature as an object", with("release_signature", Json::object()), signature);

    // Bits flipped in the signature.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(sig));
    // Flips one bit in every 13 across the decoded signature. For example, bit 13 is byte 1 with
    // mask 1 << 5. The result is re-encoded as valid Base64, so only the signature check can
    // reject it.
    for (qsizetype bit = 0; bit < bytes.size() * 8; bit += 13) {
        QByteArray flipped = bytes;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        add("signature bit " + std::to_string(bit),
            with("release_signature", flipped.toBase64().toStdString()), signature);
    }
    // Valid Base64 of only the first 380 decoded bytes.
    add("signature cut short", with("release_signature", bytes.left(380).toBase64().toStdString()),
        signature);
    add("signature of a number", with("release_signature", 1234), signature);

    // Well-formed values the signature does not cover.
    const std::vector<std::pair<const char*, std::vector<Json>>> changed{
        {"version", {"1.0.32", "1.0.30", "2.0.31", "01.0.31", "1.00.31", "1.0.310"}},
        {"build", {33, 31, 30, 1000, "33", 2147483648LL}},
        {"size_bytes", {1048577, 2097152, 268435456, 52428800, "1048577"}},
        {"automatic_update", {false}},
    };
    // These values pass the manifest rules, so only the signature over the published values can
    // reject them. The text "33" is read as a number, like the text "32" accepted further down.
    for (const auto& [field, values] : changed) {
        for (const Json& value : values) {
            add(std::string(field) + " changed to " + value.dump(), with(field, value), signature);
        }
    }
    const std::string digest = base["sha256"].get<std::string>();
    for (std::size_t at = 0; at < digest.size(); at += 2) {
        std::string other = digest;
        // Changes every second hex digit to 0, or to 1 where it already was 0, so the digest stays
        // 64 valid hex digits.
        other[at] = other[at] == '0' ? '1' : '0';
        add("sha256 digit " + std::to_string(at), with("sha256", other), signature);
    }

    // The release key's signature over other texts.
    const QList<QByteArray> lines = payloadLines(base, installer);
    // Every pair of payload lines is swapped and signed with the real release key: the key is
    // right, the order is not. n lines give n(n-1)/2 cases, for example 28 for eight lines.
    for (int i = 0; i < lines.size(); ++i) {
        for (int j = i + 1; j < lines.size(); ++j) {
            QList<QByteArray> swapped = lines;
            swapped.swapItemsAt(i, j);
            add("payload lines " + std::to_string(i) + " and " + std::to_string(j) + " swapped",
                with("release_signature", signBase64(release, joined(swapped))), signature);
        }
    }
    const QByteArray payload = joined(lines);
    // The genuine key over texts close to the true payload. Each replace needs its token, such as
    // the build line \n32\n, present in the payload; a token not found leaves the true payload,
    // whose signature verifies.
    const std::vector<std::pair<std::string, QByteArray>> otherTexts{
        {"without the last line feed", payload.chopped(1)},
        {"with CR LF", QByteArray(payload).replace("\n", "\r\n")},
        {"with a line more", payload + "extra\n"},
        {"of protocol V1", QByteArray(payload).replace("UPDATE-V2", "UPDATE-V1")},
        {"of another product", QByteArray(payload).replace("windows_client", "windows_operator")},
        {"of another build", QByteArray(payload).replace("\n32\n", "\n33\n")},
        {"of another version", QByteArray(payload).replace("1.0.31", "1.0.32")},
        {"of another size", QByteArray(payload).replace("\n1048576\n", "\n1048577\n")},
        {"of automatic_update false", QByteArray(payload).replace("true\n", "false\n")},
        {"of the text alone", QByteArray("ORVEK-WINDOWS-UPDATE-V2")},
    };
    for (const auto& [name, text] : otherTexts) {
        add("release key's signature " + name, with("release_signature", signBase64(release, text)),
            signature);
    }

    // Other keys' signatures over the right text.
    for (int bits : {3072, 3072, 2048}) {
        // A fresh RSA key of the given size on each pass. 3072 appears twice, so two different
        // keys of that size are tried.
        Key other(EVP_RSA_gen(static_cast<unsigned>(bits)));
        add("signature of another " + std::to_string(bits) + "-bit key",
            with("release_signature", signBase64(other.get(), payload)), signature);
    }
    return all;
}

// Runs the checks a few at a time: each PowerShell run is a process.
std::vector<Verification> verifyAll(UpdateCheck& check, const std::vector<Mutation>& mutations) {
    // Six tasks are created before any is awaited, so up to six verifications overlap. Results are
    // collected in mutation order; for example, 500 mutations take 84 rounds, the last of two.
    constexpr std::size_t kAtOnce = 6;
    std::vector<Verification> results;
    for (std::size_t first = 0; first < mutations.size(); first += kAtOnce) {
        std::vector<QCoro::Task<Verification>> running;
        for (std::size_t i = first; i < std::min(first + kAtOnce, mutations.size()); ++i) {
            running.push_back(check.verify(mutations[i].reply));
        }
        for (QCoro::Task<Verification>& task : running) {
            results.push_back(runTask(std::move(task)));
        }
    }
    return results;
}

TEST(ForgedReleaseTest, NoChangedManifestIsTrusted) {
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    // The development server signs with the same key file that developmentKey reads. A release is
    // published through the admin port, and the client's version query then fetches the base
    // manifest.
    test::DevServerProcess server(folder.path() / "data", folder.path() / "server.log",
                                  {"--release-key", ORVEK_DEV_RELEASE_KEY});
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    const Key release = developmentKey();
    ASSERT_TRUE(release);

    httplib::Client admin("127.0.0.1", server.adminPort());
    const Json published{{"version", "1.0.31"},
                         {"build", 32},
                         {"size_bytes", 1048576},
                         {"automatic_update", true},
                         {"required", true}};
    // Publishing sets version, build, size and the two flags. The fetched reply also carries
    // sha256, download_url and release_signature, which the mutations read from base.
    const auto made = admin.Post("/admin/release", published.dump(), "application/json");
    ASSERT_TRUE(made && made->status == 200);
    httplib::Client website("127.0.0.1", server.websitePort());
    // current_build=29 asks as a client of build 29; build 29 is refused as a manifest value
    // above.
    const auto fetched = website.Get("/api/app/version/windows_client?current_build=29&ts=1");
    ASSERT_TRUE(fetched && fetched->status == 200);
    const Json base = Json::parse(fetched->body);

    TaskScope tasks;
    QtProcessLauncher launcher;
    QtEnvironment environment;
    FilePreferenceStore preferences(FilePreferenceStore::userFilePath(environment));
    LocalIdentity identity({launcher, environment, preferences, tasks});
    CurlHttpClient http;
    Settings settings = buildSettings();
    settings.websiteOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server.websitePort());
    ServiceBackend backend(http, identity, settings);
    PowerShellRunner powerShell(launcher, environment);
    // The check uses the public key from buildSettings, so it must pair with the development
    // private key or the base reply would not be trusted.
    UpdateCheck check(backend, powerShell, settings.releasePublicKeyXml);
    // The installer address the client expects; the download_url cases are small textual changes
    // of it.
    const QString installer = backend.installerAddress().toString();

    // The untouched reply must be trusted first, or every invalidSignature expectation below would
    // prove nothing.
    ASSERT_EQ(runTask(check.verify(base)), Verification::trusted) << base.dump();
    // Forms the rules read as the same release stay trusted: they are not
    // changes of what was signed.
    Json same = base;
    // required is changed to false here and still trusted, so it is not covered by the signature,
    // unlike automatic_update, whose change fails it.
    same["version"] = " 1.0.31\t";
    same["build"] = "32";
    same["sha256"] = " " + QString::fromStdString(base["sha256"]).toLower().toStdString();
    same["size_bytes"] = "1048576";
    same["required"] = false;
    same["release_signature"] = "\n" + base["release_signature"].get<std::string>() + " ";
    same["extra"] = "ignored";
    EXPECT_EQ(runTask(check.verify(same)), Verification::trusted);

    const std::vector<Mutation> mutations = mutationsOf(base, installer, release.get());
    QElapsedTimer timer;
    timer.start();
    const std::vector<Verification> results = verifyAll(check, mutations);
    int trusted = 0;
    for (std::size_t i = 0; i < mutations.size(); ++i) {
        // Compared as integers so that a mismatch prints both numbers; any trusted result is also
        // counted.
        trusted += results[i] == Verification::trusted ? 1 : 0;
        EXPECT_EQ(static_cast<int>(results[i]), static_cast<int>(mutations[i].expected))
            << mutations[i].name;
    }
    EXPECT_EQ(trusted, 0);
    // Fails if the generated list shrinks below 500 cases.
    EXPECT_GE(mutations.size(), 500u);
    std::printf("%zu forged manifests checked in %lld ms, none trusted\n", mutations.size(),
                static_cast<long long>(timer.elapsed()));
    // Every task started in tasks must end within 10 s.
    EXPECT_TRUE(tasks.close(QDeadlineTimer(10000)));
}

}  // namespace
}  // namespace orvek
