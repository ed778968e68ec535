/*
 * Runs the whole application against a development server process and checks the history page from
 * start to end. The page first shows no cards and no message. A request typed and sent on the
 * request page then comes back from the server on one card, with the status set through the
 * server's admin port. Finally a refresh that the server fails with 503 must show the unavailable
 * message and keep the card. AppUnderTest opens the pages, and settled() is awaited after each
 * step that talks to the server.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <nlohmann/json.hpp>

#include "app_under_test.h"
#include "controls/orvek_input.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "customer_typing.h"
#include "devserver_process.h"
#include "requests/ui/history_screen.h"
#include "requests/ui/service_request_screen.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

// The application against the development server: a request sent from the
// request page appears on the history page with the status the server keeps.
TEST(HistoryEndToEndTest, ThePageShowsTheDevelopmentServersRequests) {
    // dir holds only the customer preferences; the server keeps its data and log under folder.
    QTemporaryDir dir;
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    test::DevServerProcess server{folder.path() / "data", folder.path() / "server.log"};
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    // Posts JSON to the server's admin port on loopback and returns true only for a 200; a failed
    // connection gives an empty result and false.
    const auto admin = [&server](const std::string& path, const nlohmann::json& body) {
        httplib::Client client("127.0.0.1", server.adminPort());
        const httplib::Result result = client.Post(path, body.dump(), "application/json");
        return result && result->status == 200;
    };
    const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(test::writeCustomerPreferences(prefs));
    const Settings settings = test::devServerSettings(server);

    test::AppUnderTest app(settings, prefs);
    // Lets the application finish its start-up work before any page is opened.
    ASSERT_TRUE(app.waitForWork());

    auto* history = app.open<HistoryScreen>(ShellPage::history);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(app.settled());
    auto* status = history->findChild<StatusBox*>(QStringLiteral("historyStatus"));
    // If the box is shown, streaming its message tells what it said.
    EXPECT_FALSE(status->isVisible()) << status->message().toStdString();
    EXPECT_TRUE(history->findChildren<QWidget*>(QStringLiteral("historyCard")).isEmpty());

    // A request sent from the request page.
    auto* form = app.open<ServiceRequestScreen>(ShellPage::serviceRequest);
    ASSERT_NE(form, nullptr);
    // typeOver replaces the whole content of the editor inside the named input.
    const auto type = [&](const char* name, const QString& text) {
        test::typeOver(form->findChild<OrvekInput*>(QString::fromLatin1(name))->editor(), text);
    };
    type("requestAddress", QStringLiteral("ул. Абая 1"));
    type("requestPlace", QStringLiteral("каб. 5"));
    type("requestProblem", QStringLiteral("Не включается ноутбук"));
    QTest::mouseClick(form->findChild<OrvekPrimaryButton*>(QStringLiteral("requestSubmit")),
                      Qt::LeftButton);
    ASSERT_TRUE(app.settled());
    auto* sentStatus = form->findChild<StatusBox*>(QStringLiteral("requestStatus"));
    ASSERT_TRUE(sentStatus->isSuccess()) << sentStatus->message().toStdString();
    const QString sent = sentStatus->message();
    ASSERT_TRUE(sent.startsWith(QStringLiteral("Заявка отправлена. Номер: ")))
        << sent.toStdString();
    // Takes the last space-separated word of the message and drops its final character; a message
    // ending "Номер: 42." would give 42.
    const QString number = sent.mid(sent.lastIndexOf(u' ') + 1).chopped(1);
    // The status is changed on the server only, so whatever status the card shows must have come
    // from the server.
    ASSERT_TRUE(admin("/admin/request-status",
                      {{"request_id", number.toLongLong()}, {"status", "В работе"}}));

    // Opening the page again loads the list anew.
    history = app.open<HistoryScreen>(ShellPage::history);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(app.settled());
    // Cards are added a batch per event-loop turn.
    QList<QWidget*> cards;
    // Polls for the first card instead of trusting settled() alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            cards = history->findChildren<QWidget*>(QStringLiteral("historyCard"));
            return !cards.isEmpty();
        },
        5000));
    ASSERT_EQ(cards.size(), 1);
    const auto text = [&](const char* name) {
        return cards[0]->findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(text("historyCardNumber"), QStringLiteral("№") + number);
    // The meta line ends with the source the server recorded for a request sent from this
    // application.
    EXPECT_TRUE(text("historyCardMeta").endsWith(QStringLiteral(" · Windows")));
    EXPECT_EQ(text("historyCardProblem"), QStringLiteral("Не включается ноутбук"));
    EXPECT_EQ(text("historyCardAddress"), QStringLiteral("ул. Абая 1"));
    EXPECT_EQ(text("historyCardStatus"), QStringLiteral("В работе"));

    // The admin endpoint makes only the next history request fail with 503.
    ASSERT_TRUE(
        admin("/admin/fail", {{"path", "/api/requests/history"}, {"status", 503}, {"count", 1}}));
    QTest::mouseClick(history->findChild<QToolButton*>(QStringLiteral("historyRefresh")),
                      Qt::LeftButton);
    ASSERT_TRUE(app.settled());
    status = history->findChild<StatusBox*>(QStringLiteral("historyStatus"));
    EXPECT_EQ(status->message(), QStringLiteral("История пока недоступна."));
    // The failed refresh keeps the card from the load before it.
    EXPECT_EQ(history->findChildren<QWidget*>(QStringLiteral("historyCard")).size(), 1);
}

}  // namespace
}  // namespace orvek
