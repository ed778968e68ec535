// orvek-release: the company's release tool.
//
//   orvek-release keygen --out DIR
//   orvek-release sign --key PRIVATE.pem --installer ORVEK_Service_Setup.exe
//       --version 1.0.30 --build 31 --website https://orvek.kz
//       [--automatic-update] [--required]
//   orvek-release verify --public-key PUBLIC.xml [--website ORIGIN] MANIFEST.json
//
// Exit code 0 on success (verify: a trusted manifest), 1 when the release or
// manifest is refused, 2 for a wrong call.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <cstdio>
#include <iostream>

#include "installer_facts.h"
#include "platform/json_decode.h"
#include "platform/settings.h"
#include "release_key.h"
#include "release_manifest.h"

namespace {

using namespace orvek::release;

// main maps a WrongCall to kWrongCall, and every other std::exception, ReleaseRefused included, to
// kRefused.
constexpr int kRefused = 1;
constexpr int kWrongCall = 2;

// keygen writes both files under these names inside the --out folder.
const char kPrivateKeyFile[] = "orvek-release-private.pem";
const char kPublicKeyFile[] = "orvek-release-public.xml";

// Marks a mistake in the arguments. It derives from std::runtime_error, so main must catch it
// before std::exception, or it would exit as refused.
class WrongCall : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An option given with an empty value counts as missing, so --version= is a wrong call.
QString required(const QCommandLineParser& parser, const QString& name) {
    const QString value = parser.value(name);
    if (value.isEmpty()) {
        throw WrongCall("--" + name.toStdString() + " is required");
    }
    return value;
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

// Scheme and host (and port), nothing more: the client's own origin form.
// Plain http only from a development build, as the client takes it.
QString websiteOrigin(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const bool schemeAllowed =
        url.scheme() == u"https" || (orvek::kDevelopmentBuild && url.scheme() == u"http");
    if (!url.isValid() || !schemeAllowed || url.host().isEmpty() || !url.path().isEmpty() ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        throw WrongCall("--website must be an https:// origin such as https://orvek.kz, not " +
                        text.toStdString());
    }
    // The text is returned as typed rather than in QUrl's normalized form, so the address built
    // from it stays byte for byte what was given.
    return text;
}

int keygen(const QCommandLineParser& parser) {
    const QString folder = required(parser, QStringLiteral("out"));
    // mkpath also succeeds for a folder that already exists; the folder's permissions are then set
    // to its owner only.
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("cannot make the folder " + folder.toStdString());
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ReleaseKey key = generateReleaseKey();
    const QString privateFile = QDir(folder).filePath(kPrivateKeyFile);
    const QString publicFile = QDir(folder).filePath(kPublicKeyFile);
    // The public file is checked before the private key is written, so an existing public key
    // stops keygen with nothing new on disk; writePrivateKey itself refuses an existing private
    // file.
    if (QFile::exists(publicFile)) {
        throw std::runtime_error(publicFile.toStdString() + " exists already");
    }
    writePrivateKey(key.get(), privateFile.toStdString());
    QFile xml(publicFile);
    // NewOnly refuses a file that appeared after the check above, and the flush makes a failed
    // write show up here rather than when the file is closed.
    if (!xml.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        xml.write(publicKeyXml(key.get()).toUtf8()) < 0 || !xml.flush()) {
        throw std::runtime_error("cannot write " + publicFile.toStdString());
    }
    std::cout << "private key (keep it secret): " << privateFile.toStdString() << '\n'
              << "public key for the build:     " << publicFile.toStdString() << '\n';
    return 0;
}

int sign(const QCommandLineParser& parser) {
    ReleaseDescription release;
    release.version = required(parser, QStringLiteral("version"));
    bool ok = false;
    // Only base 10 is accepted, so 31x or 0x1F is a wrong call rather than a number.
    release.build = required(parser, QStringLiteral("build")).toLongLong(&ok, 10);
    if (!ok) {
        throw WrongCall("--build must be a decimal integer");
    }
    release.websiteOrigin = websiteOrigin(required(parser, QStringLiteral("website")));
    release.automaticUpdate = parser.isSet(QStringLiteral("automatic-update"));
    release.required = parser.isSet(QStringLiteral("required"));
    // The version, build and website are checked before any file is read; the installer option is
    // checked only after the key has been read.
    const ReleaseKey key = readPrivateKey(required(parser, QStringLiteral("key")).toStdString());
    const InstallerFacts installer = installerFacts(required(parser, QStringLiteral("installer")));
    // signedRelease throws ReleaseRefused when a client would refuse the release, and main turns
    // that into kRefused. On success the manifest is printed as one JSON line.
    std::cout << signedRelease(release, installer, key.get()).dump() << '\n';
    return 0;
}

int verify(const QCommandLineParser& parser) {
    // The positional list still holds the command, so two entries mean verify plus exactly one
    // manifest path.
    if (parser.positionalArguments().size() != 2) {
        throw WrongCall("verify takes one manifest file");
    }
    const ReleaseKey key = publicKeyFromXml(
        QString::fromUtf8(readWholeFile(required(parser, QStringLiteral("public-key")))));
    if (!key) {
        throw std::runtime_error("the public key is not an RSAKeyValue XML text");
    }
    // Without --website the build's own origin is used, with trailing slashes cut so that
    // websiteOrigin, which refuses any path, accepts it. A value given with --website is not
    // trimmed.
    QString origin = parser.value(QStringLiteral("website"));
    if (origin.isEmpty()) {
        origin = orvek::buildSettings().websiteOrigin;
        while (origin.endsWith(u'/')) {
            origin.chop(1);
        }
    }
    const auto reply = orvek::decodeJson(readWholeFile(parser.positionalArguments().at(1)));
    if (!reply) {
        std::cout << "untrusted: the manifest is not one JSON value in UTF-8\n";
        return kRefused;
    }
    // websiteOrigin can still throw WrongCall here, after the manifest was read. untrustedBecause
    // names the first broken rule, or a signature that does not hold.
    if (const auto reason =
            untrustedBecause(*reply, installerAddress(websiteOrigin(origin)), key.get())) {
        std::cout << "untrusted: " << *reason << '\n';
        return kRefused;
    }
    // dump prints JSON, so the version appears with its quotes and the build as a bare number.
    std::cout << "trusted: version " << (*reply)["version"].dump() << ", build "
              << (*reply)["build"].dump() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The company's release tool: keygen, sign, verify (see the README, \"Releasing\")."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("keygen, sign or verify"));
    // Each of these options takes one value, shown as "value" in the help text.
    const auto valueOption = [&](const char* name, const char* description) {
        parser.addOption(QCommandLineOption(
            QString::fromLatin1(name), QString::fromLatin1(description), QStringLiteral("value")));
    };
    valueOption("out", "keygen: the folder for the new key pair");
    valueOption("key", "sign: the release private key (PEM)");
    valueOption("installer", "sign: the setup the release ships");
    valueOption("version", "sign: the release's version, such as 1.0.30");
    valueOption("build", "sign: the release's build number");
    valueOption("website", "sign, verify: the website origin, such as https://orvek.kz");
    valueOption("public-key", "verify: the release public key (RSAKeyValue XML)");
    parser.addOption(QCommandLineOption(QStringLiteral("automatic-update"),
                                        QStringLiteral("sign: the client may install it")));
    parser.addOption(QCommandLineOption(QStringLiteral("required"),
                                        QStringLiteral("sign: the release is required")));
    // A parse error, such as an unknown option or one missing its value, exits as a wrong call
    // before any command runs.
    if (!parser.parse(application.arguments())) {
        std::cerr << "orvek-release: " << parser.errorText().toStdString() << '\n';
        return kWrongCall;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::cout << parser.helpText().toStdString();
        return 0;
    }
    // value(0) is empty when no command was given, which falls through to the help text.
    const QString command = parser.positionalArguments().value(0);
    try {
        // keygen and sign take no positional argument beyond the command; verify counts its own
        // arguments.
        if (command == u"keygen" && parser.positionalArguments().size() == 1) {
            return keygen(parser);
        }
        if (command == u"sign" && parser.positionalArguments().size() == 1) {
            return sign(parser);
        }
        if (command == u"verify") {
            return verify(parser);
        }
        // An unknown command, or extra positional arguments, prints the help on standard error.
        std::cerr << parser.helpText().toStdString();
        return kWrongCall;
    } catch (const WrongCall& failure) {
        std::cerr << "orvek-release: " << failure.what() << '\n';
        return kWrongCall;
    } catch (const std::exception& failure) {
        std::cerr << "orvek-release: " << failure.what() << '\n';
        return kRefused;
    }
}
