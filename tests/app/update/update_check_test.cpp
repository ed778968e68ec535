/*
 * Tests the Windows update check in two layers. The first covers readUpdateManifest's field rules,
 * the standard Base64 test, and the exact signed payload and verification input. The second runs
 * UpdateCheck against a local HTTP server whose replies are signed with RSA keys generated per
 * suite. Keys reach UpdateCheck as RSAKeyValue XML, and replies are signed with SHA-256 over
 * signedPayload of the parsed manifest, so any change to a signed field needs signReply again. The
 * fixture counts powershell.exe launches in the recorded calls to show which outcomes are decided
 * before any PowerShell verification starts.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <QDateTime>
#include <memory>

#include "network_faults.h"
#include "run_task.h"
#include "service_fixture.h"

namespace orvek {
namespace {

using test::runTask;
using Json = nlohmann::json;
using Kind = UpdateCheckOutcome::Kind;
using Verification = UpdateManifestVerification;

// Sixty-four lowercase hex digits used as the installer digest. The signed payload carries them
// upper-cased, so the digest's case is normalised before signing.
const QString kDigest =
    QStringLiteral("ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12");

// Deleter that lets unique_ptr free an OpenSSL key with EVP_PKEY_free.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Generates a fresh RSA key of the given size. The suite uses 3072 bits for the release and other
// keys, and 2048 bits for a key the verifier should refuse.
Key generateKey(unsigned bits) {
    return Key(EVP_RSA_gen(bits));
}

// Reads one RSA parameter (modulus or exponent) as big-endian bytes without leading zeros.
// BN_num_bytes sizes the buffer exactly so BN_bn2bin fills it. The BIGNUM that
// EVP_PKEY_get_bn_param allocates is freed here.
QByteArray keyNumber(EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(key, name, &number);
    QByteArray bytes(BN_num_bytes(number), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(number);
    return bytes;
}

// Builds the XML key form with Base64 modulus and exponent, as UpdateCheck receives it. For the
// usual exponent 65537 the exponent element reads AQAB.
QString publicKeyXml(EVP_PKEY* key) {
    return QStringLiteral("<RSAKeyValue><Modulus>%1</Modulus><Exponent>%2</Exponent></RSAKeyValue>")
        .arg(QString::fromLatin1(keyNumber(key, OSSL_PKEY_PARAM_RSA_N).toBase64()),
             QString::fromLatin1(keyNumber(key, OSSL_PKEY_PARAM_RSA_E).toBase64()));
}

// Signs with SHA-256. The first EVP_DigestSign call, with a null buffer, only reports the maximum
// length; the second writes the signature, and the resize trims it to the length written. For a
// 3072-bit key that is 384 bytes.
QByteArray sign(EVP_PKEY* key, const QByteArray& data) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    size_t size = 0;
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(context.get(), nullptr, &size,
                   reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    signature.resize(static_cast<qsizetype>(size));
    return signature;
}

// A well-formed reply for the installer at this address; not yet signed.
Json releaseReply(const QString& installer) {
    // size_bytes 52428800 is 50 MiB, inside the 1 MiB to 256 MiB range tested below, and build 31
    // is newer than the installed 29. The initial release_signature only has to pass the Base64
    // check so that readUpdateManifest accepts the reply.
    return Json{{"version", "1.0.30"},
                {"build", 31},
                {"download_url", installer.toStdString()},
                {"sha256", kDigest.toStdString()},
                {"size_bytes", 52428800},
                {"automatic_update", true},
                {"required", false},
                {"release_signature", "c2lnbmF0dXJl"}};
}

// Signs the reply as the release key does, over the manifest the client reads.
void signReply(Json& reply, EVP_PKEY* key, const QString& installer) {
    // A well-formed signature goes in first so readUpdateManifest accepts the reply whatever it
    // held before. The manifest it returns is what signedPayload serialises, so trimming and case
    // normalisation are covered by the signature.
    reply["release_signature"] = "QUFBQQ==";
    const std::optional<UpdateManifest> manifest = readUpdateManifest(reply, installer);
    ASSERT_TRUE(manifest);
    // Stores the Base64 signature over that payload. Changing any signed field afterwards
    // invalidates it.
    reply["release_signature"] = sign(key, signedPayload(*manifest)).toBase64().toStdString();
}

TEST(UpdateManifestRules, FieldsAtTheirLimits) {
    const QString installer =
        QStringLiteral("https://orvek.example/downloads/ORVEK_Service_Setup.exe");
    struct Case {
        const char* name;
        const char* field;
        Json value;  // a discarded value removes the field
        bool accepted;
    };
    // A discarded JSON value never comes out of parsing, so it serves as the marker for erasing a
    // field.
    const Json removed = Json(Json::value_t::discarded);
    // Each case changes one field of an otherwise valid reply. Size bounds are inclusive: 1048576
    // and 268435456 pass, one less and one more fail. Numeric strings are accepted for size and
    // build, but automatic_update and required must be real booleans. The installed build 29 is
    // refused, and the version must be three ASCII-digit parts after trimming. The digest must be
    // 64 hex digits in either case, and the URL must equal the expected installer exactly after
    // trimming.
    const std::vector<Case> cases{
        {"size below 1 MiB", "size_bytes", 1048575, false},
        {"size of 1 MiB", "size_bytes", 1048576, true},
        {"size of 256 MiB", "size_bytes", 268435456, true},
        {"size above 256 MiB", "size_bytes", 268435457, false},
        {"size as text", "size_bytes", "1048576", true},
        {"size missing", "size_bytes", removed, false},
        {"build as text", "build", "30", true},
        {"build of this release", "build", 29, false},
        {"build not a number", "build", "thirty", false},
        {"version with spaces around", "version", " 1.0.30 ", true},
        {"version of two parts", "version", "1.0", false},
        {"version with a letter", "version", "1.0.3a", false},
        {"version of Arabic-Indic digits", "version", "1.\u0660.30", false},
        {"digest in upper case", "sha256", kDigest.toUpper().toStdString(), true},
        {"digest too short", "sha256", kDigest.left(63).toStdString(), false},
        {"digest not hex", "sha256", (kDigest.left(63) + u'g').toStdString(), false},
        {"automatic_update as text", "automatic_update", "true", false},
        {"automatic_update false", "automatic_update", false, true},
        {"required as text", "required", "false", false},
        {"required missing", "required", removed, false},
        {"required true", "required", true, true},
        {"download URL in upper case", "download_url", installer.toUpper().toStdString(), false},
        {"download URL with a trailing slash", "download_url", (installer + u'/').toStdString(),
         false},
        {"download URL with spaces around", "download_url", (u' ' + installer + u' ').toStdString(),
         true},
        {"download URL elsewhere", "download_url",
         "https://orvek.example/downloads/Other_Setup.exe", false},
        {"signature blank", "release_signature", "  ", false},
    };
    for (const Case& c : cases) {
        Json reply = releaseReply(installer);
        if (c.value.is_discarded()) {
            reply.erase(c.field);
        } else {
            reply[c.field] = c.value;
        }
        EXPECT_EQ(readUpdateManifest(reply, installer).has_value(), c.accepted) << c.name;
    }
    // A top-level array is not an object, so it yields no manifest.
    EXPECT_FALSE(readUpdateManifest(Json::array(), installer));
}

TEST(UpdateManifestRules, StandardBase64Only) {
    // Accepted: the length is a multiple of four with at most two trailing pads, and '+' and '/'
    // belong to the standard alphabet.
    for (const char* text : {"QUFBQQ==", "QUFBQUE=", "QUFB", "+/+/"}) {
        EXPECT_TRUE(isStandardBase64(QString::fromLatin1(text))) << text;
    }
    // Refused in order: missing padding, a length of seven, the URL-safe alphabet, a pad in the
    // middle, an embedded space, three pads, and a non-ASCII character.
    for (const char* text : {"QUFBQQ", "QUFBQQ=", "-_-_", "QU=BQQ==", "QUFB QQ==", "Q===", "é"}) {
        EXPECT_FALSE(isStandardBase64(QString::fromUtf8(text))) << text;
    }
}

TEST(UpdateManifestRules, PayloadAndVerificationInputByteForByte) {
    const QString installer =
        QStringLiteral("https://orvek.example/downloads/ORVEK_Service_Setup.exe");
    Json reply = releaseReply(installer);
    // The build as text, automatic_update false and a signature with spaces around it show the
    // normalisation. The build is written as 31, false is written literally, and the signature is
    // trimmed in the verification input.
    reply["build"] = "31";
    reply["automatic_update"] = false;
    reply["release_signature"] = " QUFBQQ== ";
    const std::optional<UpdateManifest> manifest = readUpdateManifest(reply, installer);
    ASSERT_TRUE(manifest);
    // Eight newline-terminated lines in a fixed order: format tag, the windows_client name,
    // version, build, URL, upper-case digest, size and a boolean flag.
    const QByteArray payload =
        "ORVEK-WINDOWS-UPDATE-V2\n"
        "windows_client\n"
        "1.0.30\n"
        "31\n"
        "https://orvek.example/downloads/ORVEK_Service_Setup.exe\n"
        "AB12CD34EF56AB12CD34EF56AB12CD34EF56AB12CD34EF56AB12CD34EF56AB12\n"
        "52428800\n"
        "false\n";
    EXPECT_EQ(signedPayload(*manifest), payload);
    // The verification input is Base64 of compact JSON holding the key XML, the payload in Base64
    // and the trimmed signature, in that key order. It is compared after decoding.
    EXPECT_EQ(
        QByteArray::fromBase64(verificationInput(*manifest, QStringLiteral("<K/>")).toLatin1()),
        R"({"public_key_xml":"<K/>","payload_base64":")" + payload.toBase64() +
            R"(","signature_base64":"QUFBQQ=="})");
}

// The check against a loopback website and the stand-in PowerShell.
class UpdateCheckTest : public test::ServiceFixture {
protected:
    // The two keys are generated once for the whole suite and released to raw pointers that
    // TearDownTestSuite frees. otherKey_ signs replies that must fail against releaseKey_.
    static void SetUpTestSuite() {
        releaseKey_ = generateKey(3072).release();
        otherKey_ = generateKey(3072).release();
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(releaseKey_);
        EVP_PKEY_free(otherKey_);
    }

    void SetUp() override {
        ServiceFixture::SetUp();
        // Serves body_ with status_, both set before each check. When fault_ is set,
        // answerWithFault spoils the response instead, with five seconds passed in, which is
        // longer than the three-second limit set below.
        server_.on("GET", "/api/app/version/windows_client",
                   [this](const httplib::Request&, httplib::Response& response) {
                       if (fault_) {
                           test::answerWithFault(response, *fault_, body_, std::chrono::seconds(5));
                           return;
                       }
                       response.status = status_;
                       response.set_content(body_, "application/json");
                   });
        ServiceEndpoints endpoints;
        endpoints.versionCheck.timeLimit = std::chrono::seconds(3);
        startServer(endpoints);
        // The installer address comes from the running backend, so replies can only be built after
        // startServer.
        installer_ = backend().installerAddress().toString();
    }

    // A reply signed with this key.
    Json signedReply(EVP_PKEY* key) {
        Json reply = releaseReply(installer_);
        signReply(reply, key, installer_);
        return reply;
    }

    // A null keyXml means the release key, while an empty but non-null string would be passed on
    // as it is. Each call builds a new UpdateCheck and runs its task to completion.
    UpdateCheckOutcome check(const Json& reply, QString keyXml = {}) {
        body_ = reply.dump();
        UpdateCheck updateCheck(backend(), powerShell_,
                                keyXml.isNull() ? publicKeyXml(releaseKey_) : keyXml);
        return runTask(updateCheck.check());
    }

    // Counts every powershell.exe launch recorded so far, so the count accumulates across all
    // checks in a test.
    int powerShellRuns() const {
        int runs = 0;
        for (const Json& call : windows_.calls()) {
            runs += call["program"] == "powershell.exe" ? 1 : 0;
        }
        return runs;
    }

    static inline EVP_PKEY* releaseKey_ = nullptr;
    static inline EVP_PKEY* otherKey_ = nullptr;
    PowerShellRunner powerShell_{launcher_, environment_};
    QString installer_;
    int status_ = 200;
    std::string body_;
    std::optional<test::NetworkFault> fault_;
};

TEST_F(UpdateCheckTest, SignedReleaseBecomesTheRequiredUpdate) {
    Json reply = signedReply(releaseKey_);
    // The version with spaces around it is re-signed. The trimmed 1.0.30 is what the signature
    // covers and what the required update reports.
    reply["version"] = " 1.0.30 ";
    signReply(reply, releaseKey_, installer_);
    // Taken before the check so the ts query parameter can be bounded on both sides.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const UpdateCheckOutcome outcome = check(reply);

    EXPECT_EQ(outcome.kind, Kind::requiredUpdate) << outcome.manualText().toStdString();
    EXPECT_EQ(outcome.requiredUpdate, (RequiredWindowsUpdate{QStringLiteral("1.0.30"), 31}))
        << "required false does not matter";
    // A valid reply leads to exactly one PowerShell run, the signature verification.
    EXPECT_EQ(powerShellRuns(), 1);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    // The request carries the installed build 29 and a millisecond timestamp, sends no-cache
    // headers, and sends no client token.
    EXPECT_TRUE(request.target.starts_with("/api/app/version/windows_client?current_build=29&ts="))
        << request.target;
    const qint64 ts = QString::fromStdString(request.params.find("ts")->second).toLongLong();
    EXPECT_GE(ts, before);
    EXPECT_LE(ts, QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(request.headers.find("Accept")->second, "application/json");
    EXPECT_EQ(request.headers.find("Cache-Control")->second, "no-cache");
    EXPECT_EQ(request.headers.find("Pragma")->second, "no-cache");
    EXPECT_EQ(request.headers.count("X-Client-Token"), 0u);
}

TEST_F(UpdateCheckTest, SignedButNotYetAllowed) {
    Json reply = releaseReply(installer_);
    reply["automatic_update"] = false;
    signReply(reply, releaseKey_, installer_);
    const UpdateCheckOutcome outcome = check(reply);
    EXPECT_EQ(outcome.kind, Kind::notYetAllowed);
    EXPECT_FALSE(outcome.requiredUpdate);
    EXPECT_EQ(outcome.manualText(),
              "Новая версия найдена, но сервер ещё не разрешил её автоматическую установку.");
}

TEST_F(UpdateCheckTest, ForgedOrDamagedSignaturesAreRefused) {
    const QString invalidSignature =
        QStringLiteral("Сервер сообщил о новой версии, но проверка цифровой подписи не пройдена.");

    // Flipping the lowest bit of byte 100, inside the 384-byte signature, keeps it valid Base64
    // but breaks verification.
    Json flipped = signedReply(releaseKey_);
    QByteArray signature =
        QByteArray::fromBase64(QByteArray::fromStdString(flipped["release_signature"]));
    signature[100] = static_cast<char>(signature[100] ^ 0x01);
    flipped["release_signature"] = signature.toBase64().toStdString();

    Json changedField = signedReply(releaseKey_);
    // Changing size_bytes after signing alters the signed payload but leaves the signature
    // untouched.
    changedField["size_bytes"] = 52428801;

    // All three replies pass the manifest and Base64 checks, so each reaches PowerShell: three
    // runs, each ending in invalidSignature.
    for (const Json& reply : {flipped, changedField, signedReply(otherKey_)}) {
        const UpdateCheckOutcome outcome = check(reply);
        EXPECT_EQ(outcome.kind, Kind::untrusted);
        EXPECT_EQ(outcome.verification, Verification::invalidSignature);
        EXPECT_EQ(outcome.manualText(), invalidSignature);
    }
    EXPECT_EQ(powerShellRuns(), 3);
}

TEST_F(UpdateCheckTest, NonBase64SignatureIsRefusedWithoutPowerShell) {
    // Each text fails the standard Base64 test: bad characters, missing padding, the URL-safe
    // alphabet, an embedded newline. So the reply is refused as invalidSignature before PowerShell
    // starts.
    for (const char* signature : {"not base64!", "QUFBQQ", "QUFB-_==", "QUFB\nQQ=="}) {
        Json reply = signedReply(releaseKey_);
        reply["release_signature"] = signature;
        const UpdateCheckOutcome outcome = check(reply);
        EXPECT_EQ(outcome.kind, Kind::untrusted) << signature;
        EXPECT_EQ(outcome.verification, Verification::invalidSignature) << signature;
    }
    EXPECT_EQ(powerShellRuns(), 0);
}

TEST_F(UpdateCheckTest, MalformedManifestIsRefusedWithoutPowerShell) {
    Json reply = signedReply(releaseKey_);
    // A string where a boolean is required makes readUpdateManifest fail, which is reported as
    // invalidManifest.
    reply["automatic_update"] = "true";
    const UpdateCheckOutcome outcome = check(reply);
    EXPECT_EQ(outcome.verification, Verification::invalidManifest);
    EXPECT_EQ(outcome.manualText(),
              "Сервер вернул некорректные данные обновления. Обновление остановлено.");
    EXPECT_EQ(powerShellRuns(), 0);
}

TEST_F(UpdateCheckTest, KeyThePowerShellCannotLoadLeavesTheVerifierUnavailable) {
    const Key shortKey = generateKey(2048);
    const QString text = QStringLiteral(
        "Не удалось запустить локальную проверку подписи обновления. Перезапустите ORVEK "
        "Service и повторите.");
    // The reply is signed with the same short key, so the outcome depends only on each key text: a
    // 2048-bit key, a modulus that is not Base64, and text that is not XML.
    Json reply = signedReply(shortKey.get());
    for (const QString& keyXml : {publicKeyXml(shortKey.get()),
                                  QStringLiteral("<RSAKeyValue><Modulus>A*B=</Modulus>"
                                                 "<Exponent>AQAB</Exponent></RSAKeyValue>"),
                                  QStringLiteral("not xml")}) {
        const UpdateCheckOutcome outcome = check(reply, keyXml);
        EXPECT_EQ(outcome.verification, Verification::verifierUnavailable)
            << keyXml.left(40).toStdString();
        EXPECT_EQ(outcome.manualText(), text);
    }
}

TEST_F(UpdateCheckTest, NoNewerBuildOrNoUsableReply) {
    const QString failed =
        QStringLiteral("Не удалось проверить обновление. Проверьте интернет и повторите.");
    // A build equal to the installed 29, as a number or a string, or null, means no newer release.
    // The reply is then upToDate without any verification.
    for (const Json& build : {Json(29), Json("29"), Json(nullptr)}) {
        Json reply = signedReply(releaseKey_);
        reply["build"] = build;
        const UpdateCheckOutcome outcome = check(reply);
        EXPECT_EQ(outcome.kind, Kind::upToDate) << build.dump();
        EXPECT_EQ(outcome.manualText(), "Установлена актуальная версия 1.0.28 (29).");
    }
    // An empty object also counts as upToDate, since a missing build is treated as 0.
    EXPECT_EQ(check(Json::object()).kind, Kind::upToDate) << "no build counts as 0";

    // A reply that is a JSON array fails the check, and so does a 503 status. status_ stays 503
    // for the rest of this test.
    EXPECT_EQ(check(Json::array({signedReply(releaseKey_)})).kind, Kind::failed);
    status_ = 503;
    const UpdateCheckOutcome rejected = check(signedReply(releaseKey_));
    EXPECT_EQ(rejected.kind, Kind::failed);
    EXPECT_EQ(rejected.manualText(), failed);
    EXPECT_EQ(powerShellRuns(), 0);
}

// A signed release spoiled on the network is a failed check that starts no
// PowerShell; the next check finds it.
TEST_F(UpdateCheckTest, NetworkFaultsFailTheCheckAndTheNextOneWorks) {
    const Json reply = signedReply(releaseKey_);
    // Each fault is applied and then cleared, to show the same reply then gives requiredUpdate.
    // Only the refused fault makes the server refuse connections.
    for (const auto& [fault, name] : test::kNetworkFaults) {
        SCOPED_TRACE(name);
        fault_ = fault;
        ASSERT_TRUE(server_.setRefusing(fault == test::NetworkFault::refused));
        // Re-read on each pass, because each recovery check adds one PowerShell run.
        const int runsBefore = powerShellRuns();
        const UpdateCheckOutcome spoiled = check(reply);
        EXPECT_EQ(spoiled.kind, Kind::failed);
        EXPECT_EQ(
            spoiled.manualText(),
            QStringLiteral("Не удалось проверить обновление. Проверьте интернет и повторите."));
        EXPECT_EQ(powerShellRuns(), runsBefore);

        fault_.reset();
        ASSERT_TRUE(server_.setRefusing(false));
        EXPECT_EQ(check(reply).kind, Kind::requiredUpdate);
    }
}

}  // namespace
}  // namespace orvek
