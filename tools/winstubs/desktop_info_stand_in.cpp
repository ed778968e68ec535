#include "desktop_info_stand_in.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "bad_invocation.h"
#include "behaviour_override.h"
#include "stand_in_registry.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

// Exit code where PowerShell itself would fail: a script file that does not exist, or an unknown
// script parameter.
constexpr int kPowerShellError = 1;

const QString kRunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kRunValue = QStringLiteral("ORVEK Desktop Info");
const QString kDefaultWallpaper = QStringLiteral("C:\\Windows\\Web\\Wallpaper\\Windows\\img0.jpg");

struct FileInvocation {
    QString script;  // the path as given
    QStringList scriptArguments;
};

// powershell.exe [switches] -File PATH [script arguments]; nullopt when
// there is no -File. Throws on switches PowerShell would refuse.
std::optional<FileInvocation> fileInvocation(const QStringList& arguments) {
    // Only these switches may come before -File. A value switch also consumes the next argument.
    // Example: -NoProfile -ExecutionPolicy Bypass -File C:\b\Install.ps1 -ForceEnable gives script
    // C:\b\Install.ps1 and script arguments [-ForceEnable].
    const QStringList plain{"-NoLogo", "-NoProfile", "-NonInteractive"};
    const QStringList withValue{"-ExecutionPolicy", "-WindowStyle"};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.compare(QStringLiteral("-File"), Qt::CaseInsensitive) == 0) {
            // A -File with no path after it is not treated as a script run.
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return FileInvocation{arguments[i + 1], arguments.mid(i + 2)};
        }
        // A value switch in last place has nothing to consume. Because it is not a plain switch,
        // it ends the scan with nullopt, as any unknown argument does.
        if (withValue.contains(argument, Qt::CaseInsensitive) && i + 1 < arguments.size()) {
            ++i;
        } else if (!plain.contains(argument, Qt::CaseInsensitive)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QString wallpaperFile(const StandInTree& tree) {
    return tree.root() + QStringLiteral("/.winstubs/wallpaper.json");
}

// With no state file yet, the current wallpaper is the Windows default and nothing is kept. A file
// that does not parse, or that lacks a string "wallpaper", throws before anything could overwrite
// it.
nlohmann::json loadWallpaper(const StandInTree& tree) {
    const std::optional<QByteArray> bytes = tree.readControlFile(QStringLiteral("wallpaper.json"));
    if (!bytes) {
        return {{"wallpaper", kDefaultWallpaper.toStdString()}};
    }
    nlohmann::json state = nlohmann::json::parse(bytes->toStdString(), nullptr, false);
    if (!state.is_object() || !state.contains("wallpaper") || !state["wallpaper"].is_string()) {
        throw std::runtime_error("bad wallpaper state .winstubs/wallpaper.json");
    }
    return state;
}

// QSaveFile writes to a temporary file and commit renames it over the state, so a failed write
// leaves the previous state whole. Any failure throws.
void saveWallpaper(const StandInTree& tree, const nlohmann::json& state) {
    QSaveFile file(wallpaperFile(tree));
    const QByteArray bytes = QByteArray::fromStdString(state.dump(2) + '\n');
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("cannot write .winstubs/wallpaper.json");
    }
}

// Drops the first character, the leading dash, so -Force is reported as 'Force'.
int refuseParameter(const QString& parameter) {
    writeStderr("A parameter cannot be found that matches parameter name '" +
                parameter.mid(1).toUtf8() + "'.\r\n");
    return kPowerShellError;
}

// Every parameter is checked before anything is written, so an unknown one leaves the wallpaper
// and the registry unchanged. A repeated -ForceEnable is accepted.
int install(const QString& script, const QStringList& parameters, const StandInTree& tree) {
    for (const QString& parameter : parameters) {
        if (parameter.compare(QStringLiteral("-ForceEnable"), Qt::CaseInsensitive) != 0) {
            return refuseParameter(parameter);
        }
    }
    const QString folder = QFileInfo(script).absolutePath();
    nlohmann::json wallpaper = loadWallpaper(tree);
    // Only the first install keeps a wallpaper. Otherwise a second install would keep the branded
    // picture as the one to restore.
    if (!wallpaper.contains("saved_wallpaper")) {
        wallpaper["saved_wallpaper"] = wallpaper["wallpaper"];
    }
    // Paths as the system writes them: backslashes in the Windows build.
    wallpaper["wallpaper"] =
        QDir::toNativeSeparators(folder + QStringLiteral("/orvek-desktop-info.bmp")).toStdString();
    saveWallpaper(tree, wallpaper);

    // At logon the block is drawn again over whatever wallpaper is current.
    StandInRegistry registry = StandInRegistry::load(tree);
    // The value starts the tree's own powershell.exe with the script. Both paths are quoted so
    // that spaces in them survive.
    registry.setString(
        kRunKey, kRunValue,
        QStringLiteral("\"") +
            QDir::toNativeSeparators(tree.root() +
                                     QStringLiteral("/Windows/System32/WindowsPowerShell/v1.0/"
                                                    "powershell.exe")) +
            QStringLiteral("\" -NoProfile -ExecutionPolicy Bypass "
                           "-WindowStyle Hidden -File \"") +
            QDir::toNativeSeparators(script) + QStringLiteral("\""));
    registry.save();
    return 0;
}

// Any parameter is refused, and the first one is named. Running with nothing installed still exits
// 0: the wallpaper is left alone when no kept one exists, and the registry is saved only when a
// value was removed.
int uninstall(const QStringList& parameters, const StandInTree& tree) {
    if (!parameters.isEmpty()) {
        return refuseParameter(parameters.first());
    }
    nlohmann::json wallpaper = loadWallpaper(tree);
    if (wallpaper.contains("saved_wallpaper")) {
        wallpaper["wallpaper"] = wallpaper["saved_wallpaper"];
        wallpaper.erase("saved_wallpaper");
        saveWallpaper(tree, wallpaper);
    }
    StandInRegistry registry = StandInRegistry::load(tree);
    if (registry.remove(kRunKey, kRunValue)) {
        registry.save();
    }
    return 0;
}

}  // namespace

std::optional<int> runDesktopInfoScript(const QStringList& arguments,
                                        const std::optional<StandInTree>& tree) {
    const std::optional<FileInvocation> invocation = fileInvocation(arguments);
    if (!invocation) {
        return std::nullopt;
    }
    // The client may give the path in either form.
    QString script = invocation->script;
    script.replace(u'\\', u'/');
    // Matching looks at the file name alone and ignores case, so C:\Brand\install.PS1 counts as
    // Install.ps1.
    const QString name = QFileInfo(script).fileName();
    const bool isInstall = name.compare(QStringLiteral("Install.ps1"), Qt::CaseInsensitive) == 0;
    if (!isInstall && name.compare(QStringLiteral("Uninstall.ps1"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    // Checked only after the script is recognised, so a run of any other script without a tree
    // still returns nullopt.
    if (!tree) {
        writeStderr("powershell.exe stand-in: the branding scripts need a stand-in tree\n");
        return kBadInvocation;
    }
    // The existence check uses the slash form of the path, but the message quotes the path exactly
    // as it was given.
    if (!QFileInfo(script).isFile()) {
        writeStderr("The argument '" + invocation->script.toUtf8() +
                    "' to the -File parameter does not exist. Provide the path to an existing "
                    "'.ps1' file as an argument to the -File parameter.\r\n");
        return kPowerShellError;
    }
    const QString behaviour = isInstall ? QStringLiteral("powershell.exe.desktop-info-install")
                                        : QStringLiteral("powershell.exe.desktop-info-uninstall");
    // The behaviour file is read only once the script is known to exist, so a missing script fails
    // in the same way whatever that file says.
    if (const std::optional<int> exitCode = applyBehaviour(tree, behaviour)) {
        return *exitCode;
    }
    return isInstall ? install(script, invocation->scriptArguments, *tree)
                     : uninstall(invocation->scriptArguments, *tree);
}

}  // namespace orvek::winstubs
