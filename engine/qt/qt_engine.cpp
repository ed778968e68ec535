#include "qt_engine.h"

#include <QApplication>
#include <QDir>

#include "app_library.h"

namespace orvek::engine {

namespace {

// Project paths are Windows text relative to the executable's folder.
QString resolveProjectPath(const std::string& path) {
    const QString portable = QString::fromStdString(path).replace(u'\\', u'/');
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(portable);
}

// Messages between the ends travel through the Qt event loop of this thread.
void postToEventLoop(QueuedMessenger::Task task) {
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
}

}  // namespace

std::unique_ptr<QtEngine> QtEngine::create(const EngineProject& project) {
    const auto name =
        project.entryPointName.empty() ? kDefaultEntryPoint : project.entryPointName.c_str();
    const auto entryPoint = AppLibrary::loadEntryPoint(
        resolveProjectPath(project.applicationLibraryPath), QString::fromUtf8(name));
    if (!entryPoint) {
        return nullptr;
    }
    return std::unique_ptr<QtEngine>(new QtEngine(*entryPoint, project.entryPointArguments));
}

QtEngine::QtEngine(AppEntryPoint entryPoint, std::vector<std::string> arguments)
    : entryPoint_(entryPoint), arguments_(std::move(arguments)) {
    std::tie(hostEnd_, appEnd_) = QueuedMessenger::createPair(postToEventLoop);
}

PluginRegistrar& QtEngine::registrarForPlugin(const std::string& pluginName) {
    auto& registrar = registrars_[pluginName];
    if (!registrar) {
        registrar = std::make_unique<PluginRegistrar>(facilities_, view_);
    }
    return *registrar;
}

void QtEngine::setNextFrameCallback(std::function<void()> callback) {
    nextFrame_ = std::move(callback);
}

void QtEngine::reloadSystemFonts() {
    // Qt keeps its font database itself; what is left is to let every widget
    // resolve its font again, as Qt does when the application font changes.
    QEvent fontChange(QEvent::ApplicationFontChange);
    for (QWidget* widget : QApplication::allWidgets()) {
        QCoreApplication::sendEvent(widget, &fontChange);
    }
}

std::unique_ptr<Engine> createEngine(const EngineProject& project) {
    return QtEngine::create(project);
}

}  // namespace orvek::engine
