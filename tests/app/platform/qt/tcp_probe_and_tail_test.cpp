/*
 * Tests TextTailCollector, which keeps only the last decoded characters of a byte stream, and
 * QtTcpProbe, which checks whether a TCP connection can be opened. The collector is fed one byte
 * at a time and then a bad byte, which shows decoding across chunk boundaries and the tail limit.
 * The probe is tried against a local listening server, a closed port, a name that cannot resolve
 * and, finally, after close.
 */
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "platform/qt/qt_tcp_probe.h"
#include "platform/text_tail_collector.h"
#include "run_task.h"

namespace orvek {
namespace {

using test::runTask;

TEST(TextTailCollector, KeepsTheLastUnitsAndReplacesBadBytes) {
    // The 8 is the cap on UTF-16 units kept.
    TextTailCollector tail(QStringConverter::Utf8, 8);
    // "ёжик" split inside its characters, then a bad byte.
    const QByteArray text = "\xd1\x91\xd0\xb6\xd0\xb8\xd0\xba";
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Single bytes split each two-byte character, so the collector must carry partial
        // sequences from one take call to the next.
        EXPECT_TRUE(tail.take(text.mid(at, 1)));
    }
    EXPECT_EQ(tail.text(), QStringLiteral("ёжик"));
    EXPECT_TRUE(
        tail.take("\xff"
                  "abcdef"));
    // Four letters, one U+FFFD for the bad byte and six letters make 11 units; only the last 8
    // remain, starting at "к".
    EXPECT_EQ(tail.text(), QStringLiteral("к\uFFFDabcdef"));
    EXPECT_EQ(tail.text().size(), 8);
}

TEST(QtTcpProbe, ConnectsAndClosesWithoutSending) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QtTcpProbe probe;
    EXPECT_TRUE(runTask(probe.canConnect("127.0.0.1", server.serverPort(), QDeadlineTimer(5000))));
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(2000));
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    // The probe's end goes away without a byte.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The short read drives the socket so it notices the peer's close.
            accepted->waitForReadyRead(10);
            return accepted->state() == QAbstractSocket::UnconnectedState;
        },
        5000));
    EXPECT_EQ(accepted->readAll(), QByteArray());

    const quint16 closedPort = server.serverPort();
    server.close();
    EXPECT_FALSE(runTask(probe.canConnect("127.0.0.1", closedPort, QDeadlineTimer(5000))));
    // The .invalid name cannot resolve, so the probe fails before any connect is tried.
    EXPECT_FALSE(runTask(probe.canConnect("no-such-host.invalid", 21116, QDeadlineTimer(5000))));

    // Closed: nothing more is tried.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    probe.close();
    // After close the probe reports false even though the server listens again.
    EXPECT_FALSE(runTask(probe.canConnect("127.0.0.1", server.serverPort(), QDeadlineTimer(5000))));
}

}  // namespace
}  // namespace orvek
