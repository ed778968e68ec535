// Saves pictures of the update notices, for looking at them:
//   update_gate_preview OUT_DIR
// startup.png (the startup notice), gate-idle.png, gate-downloading.png,
// gate-failed.png, gate-completed.png: the real widgets in the app's theme,
// at the window's size.

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>
#include <cstdio>

#include "controls/orvek_theme.h"
#include "controls/progress_notice.h"
#include "platform/task_scope.h"
#include "update/in_app_update.h"
#include "update/ui/required_update_gate.h"
#include "update/ui/update_gate.h"
#include "update/ui/update_progress_view.h"

int main(int argc, char** argv) {
    using namespace orvek;
    // Defaulting to the offscreen platform lets the tool run without a display, while a platform
    // already chosen in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Exactly one argument, the output folder, is accepted; anything else prints the usage line
    // and exits with code 2.
    if (app.arguments().size() != 2) {
        std::fputs("usage: update_gate_preview OUT_DIR\n", stderr);
        return 2;
    }
    const QDir out(app.arguments().at(1));
    // mkpath also creates missing parent folders; its result is not checked, so a folder that
    // cannot be made shows up later as "could not save" for each picture.
    QDir().mkpath(out.path());
    const QSize window(1280, 720);
    // As in the program: the theme is on the window before a screen comes.
    QWidget root;
    OrvekTheme::apply(&root);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    root.resize(window);
    root.show();
    // Each page is added to the themed root's layout and events are processed so layout and
    // painting settle. The whole 1280 by 720 root is then grabbed, and the page is deleted so the
    // next one stands there alone.
    const auto save = [&](QWidget* page, const char* name) {
        layout->addWidget(page);
        page->show();
        QApplication::processEvents();
        const bool saved = root.grab().save(out.filePath(QString::fromLatin1(name)));
        std::printf("%s %s\n", saved ? "saved" : "could not save", name);
        delete page;
    };

    save(updateGate(new ProgressNotice(
             QStringLiteral("Проверяем обязательное обновление ORVEK Service..."))),
         "startup.png");

    TaskScope tasks;
    InAppUpdateController controller(nullptr, tasks);
    // 19,922,944 of 52,428,800 bytes is exactly 38%, so the downloading picture shows a partly
    // filled bar.
    UpdateProgress downloading = UpdateProgress::of(UpdatePhase::downloading);
    downloading.downloadedBytes = 19'922'944;
    downloading.totalBytes = 52'428'800;
    const std::pair<UpdateProgress, const char*> states[] = {
        {UpdateProgress::of(UpdatePhase::idle), "gate-idle.png"},
        {downloading, "gate-downloading.png"},
        {UpdateProgress::of(UpdatePhase::failed, QStringLiteral("hash_mismatch"), true),
         "gate-failed.png"},
        {UpdateProgress::of(UpdatePhase::completed), "gate-completed.png"},
    };
    for (const auto& [progress, name] : states) {
        // Each state gets fresh controls whose install action does nothing, since only the look is
        // wanted.
        auto* controls = new UpdateProgressControls(controller, tasks, [] {});
        controls->showProgress(progress);
        save(buildRequiredUpdateGate({QStringLiteral("1.0.30"), 31}, controls), name);
    }
    // The controller is disposed before the task scope closes, and closing waits at most one
    // second.
    controller.dispose();
    tasks.close(QDeadlineTimer(1000));
    return 0;
}
