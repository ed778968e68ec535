// A tiny application module for engine and host tests. It writes what it
// sees, one line per event, to the file named by ORVEK_TEST_APP_EVENTS:
//
//   entry visible=0 facilities=11 arguments=a,b
//   post-frame visible=1
//   window shown | window hidden
//   call <method> <text argument>
//   reply showUpdateNotification <success|error|notImplemented> <status>
//   app destroyed
//
// With ORVEK_TEST_APP_HIDE=1 it hides its window after the first frame, as
// a customer closing it would.
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "app_context.h"
#include "method_channel.h"

namespace {

using namespace orvek::engine;

// Opens the file in append mode for each line, so lines from every event pile up in order; an
// unset variable or a file that can't be opened drops the line.
void writeEvent(const QString& line) {
    QFile file(qEnvironmentVariable("ORVEK_TEST_APP_EVENTS"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::Append)) {
        return;
    }
    file.write((line + "\n").toUtf8());
}

// Reports the top-level window's visibility, not the widget's own, as "1" or "0".
QString visibility(const QWidget* widget) {
    return widget->window()->isVisible() ? "1" : "0";
}

// "<kind> <status>", the status taken from a result map.
QString describe(const MethodReply& reply) {
    // Indexed by the reply kind's underlying value, so these names follow the enum's order.
    const char* kinds[] = {"success", "error", "notImplemented"};
    QString status;
    if (const auto* map = reply.value.as<EncodableMap>()) {
        const EncodableValue statusKey("status");
        if (const auto it = map->find(statusKey); it != map->end()) {
            if (const auto* text = it->second.as<std::string>()) {
                status = QString::fromStdString(*text);
            }
        }
    }
    // The status is empty unless the reply value is a map holding a string under "status".
    return QString(kinds[static_cast<int>(reply.kind)]) + " " + status;
}

class TestApp : public QObject {
public:
    // Parented to root, so Qt deletes this object along with the root container, and with it the
    // channel on the context's messenger.
    TestApp(AppContext& context, QWidget* root)
        : QObject(root), root_(root), channel_(context.messenger(), "orvek_window") {
        channel_.setMethodCallHandler([](const MethodCall& call,
                                         const MethodResultCallback& result) {
            const auto* text = call.argument.as<std::string>();
            writeEvent(QString::fromStdString("call " + call.method + " " + (text ? *text : "")));
            result(MethodReply::success());
        });
        // Watches the top-level window, not root itself, so that hiding or showing the whole
        // window is logged.
        root->window()->installEventFilter(this);
    }

    // Writes the last event line, which the engine test expects once the controller is destroyed.
    ~TestApp() override { writeEvent("app destroyed"); }

    void firstFrame() {
        // Logged before the call is sent, so the post-frame line comes before the reply line in
        // the file.
        writeEvent("post-frame visible=" + visibility(root_));
        channel_.invokeMethod("showUpdateNotification",
                              EncodableMap{{"id", "1"}, {"title", "T"}, {"body", "B"}},
                              [](const MethodReply& reply) {
                                  writeEvent("reply showUpdateNotification " + describe(reply));
                              });
        // Hides only after the call has been sent, so the reply still arrives once the window is
        // hidden.
        if (qEnvironmentVariableIntValue("ORVEK_TEST_APP_HIDE") == 1) {
            root_->window()->hide();
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            writeEvent("window shown");
        } else if (event->type() == QEvent::Hide) {
            writeEvent("window hidden");
        }
        // Returning false lets show and hide events go on to the window as usual.
        return false;
    }

private:
    QWidget* root_;
    MethodChannel channel_;
};

}  // namespace

// Exported with C linkage under a fixed name, so the engine can look this function up in the
// library by that name.
extern "C" Q_DECL_EXPORT void orvek_app_main(AppContext* context) {
    QWidget* root = context->rootContainer();
    const auto& facilities = context->facilities();
    QStringList arguments;
    for (const auto& argument : context->arguments()) {
        arguments.append(QString::fromStdString(argument));
    }
    // The two facility flags are written side by side as digits, so having both gives "11".
    writeEvent(QString("entry visible=%1 facilities=%2%3 arguments=%4")
                   .arg(visibility(root))
                   .arg(facilities.filePicker() ? 1 : 0)
                   .arg(facilities.urlLauncher() ? 1 : 0)
                   .arg(arguments.join(',')));

    // The layout, label and TestApp all take root as parent, so the root container owns them and
    // they go when it does.
    auto* layout = new QVBoxLayout(root);
    layout->addWidget(new QLabel("ORVEK test application"));
    auto* app = new TestApp(*context, root);
    // The callback keeps a raw pointer, which is valid only while root, the object's parent, is
    // alive.
    context->addPostFrameCallback([app] { app->firstFrame(); });
}
